#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>

#include "reference_host/design/design_file.h"

namespace pe_kv_host {

// The DESIGN argument that stands for the standard input, as is the custom;
// a file of that name is given as "./-".
inline constexpr const char* STANDARD_INPUT_ARGUMENT = "-";
// How messages name the standard input as a design.
inline constexpr const char* STANDARD_INPUT_NAME = "<stdin>";

// How messages and reports name the design that `argument` gives.
std::string design_name(const std::string& argument);

// Opens the design that `argument` gives, to be read block by block: the
// standard input, or the file at that path. Throws DESIGN_ERROR naming it as
// design_name() does.
std::unique_ptr<DESIGN_FILE> open_design_argument(const std::string& argument);

// The files that input arguments (a design, the reports compared) give, the
// standard input included, which an output must not reach however either
// is named (a link, a hard link, the standard streams): the report would
// replace an input, or the standard output would append to it. An input
// that is not a regular file is none of them.
std::vector<struct stat> input_files(const std::vector<std::string>& arguments);

// Says on standard error, as a usage error of `program`, that `output` (none
// or "-": the standard output) is `what`, an input of the run's.
void print_output_is_input(const char* program, const std::optional<std::string>& output,
                           std::string_view what);

} // namespace pe_kv_host
