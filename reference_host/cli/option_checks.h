#pragma once

#include <string>
#include <vector>

#include <CLI/CLI.hpp>

namespace pe_kv_host {

// Checks of option values. Their messages say in plain numbers and names
// what was expected and echo what was given, readable, as the design's
// messages do ("--debug-level: expected an integer from 0 to 2147483647,
// found \"-1\""). They add nothing to the option's name in --help, whose
// description says what the option takes.

// A decimal integer from `min` to `max`, left in its plain decimal form for
// the conversion that follows (which would read "010" as octal).
CLI::Validator integer_from_to(int min, int max);

// A shell pattern for --instance that INSTANCE_SELECTION reads as written.
CLI::Validator shell_pattern();

// One of `names`, which a message calls `what` ("report format").
CLI::Validator one_of(std::vector<std::string> names, std::string what);

} // namespace pe_kv_host
