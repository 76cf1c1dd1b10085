#pragma once

#include <string>
#include <string_view>

#include "reference_host/design/design.h"

namespace pe_kv_host {

// The version of the design file format that this host reads.
constexpr int DESIGN_FORMAT_VERSION = 1;

class PROGRESS_METER;

// Reads the design file at `path`, a step of `progress` per block. Bad input
// of any kind, an unreadable file included, throws DESIGN_ERROR naming
// `path`.
DESIGN load_design(const std::string& path, PROGRESS_METER* progress = nullptr);

// Reads a design from `json`; `file_name` names it in errors.
DESIGN parse_design(std::string_view json, const std::string& file_name);

} // namespace pe_kv_host
