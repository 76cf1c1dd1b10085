#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "reference_host/design/design.h"

namespace pe_kv_host {

// Reads the design file at `path` whole, calling `on_block` after each block.
// Bad input of any kind, an unreadable file included, throws DESIGN_ERROR
// naming `path`.
DESIGN load_design(const std::string& path, const std::function<void()>& on_block = {});

// Reads the design in `file` from where it stands to its end, front to back
// and never seeking, so that a pipe serves as well as a file; `name` names it
// in errors. The file stays open.
DESIGN read_design(std::FILE* file, const std::string& name,
                   const std::function<void()>& on_block = {});

// Reads a design from `json`; `file_name` names it in errors.
DESIGN parse_design(std::string_view json, const std::string& file_name);

} // namespace pe_kv_host
