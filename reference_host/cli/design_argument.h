#pragma once

#include <memory>
#include <string>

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

} // namespace pe_kv_host
