#pragma once

#include <cstdint>
#include <string>

namespace pe_kv_host {

// The engine's name of a node kind, as the host gives it: the reports show
// it beside the number, and only the flow talks to the host.
std::string kind_name(std::int32_t kind);

} // namespace pe_kv_host
