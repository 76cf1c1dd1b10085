#pragma once

#include <functional>
#include <string>

#include "reference_host/design/design.h"

namespace pe_kv_host {

// The DESIGN argument that stands for the standard input, as is the custom;
// a file of that name is given as "./-".
inline constexpr const char* STANDARD_INPUT_ARGUMENT = "-";
// How messages name the standard input as a design.
inline constexpr const char* STANDARD_INPUT_NAME = "<stdin>";

// How messages and reports name the design that `argument` gives.
std::string design_name(const std::string& argument);

// Reads the design that `argument` gives: the standard input, read to its
// end (a pipe or a terminal too), or the file at that path. Throws
// DESIGN_ERROR naming it as design_name() does.
DESIGN load_design_argument(const std::string& argument, const std::function<void()>& on_block);

} // namespace pe_kv_host
