#pragma once

#include <string>
#include <utility>
#include <vector>

namespace pe_kv_host {

// What the engine's own part of the report export writes and returns.
struct DESIGN_BASE_VEXO
{
    bool m_result = true;
    std::vector<std::pair<std::string, std::string>> m_entries;
    std::vector<std::pair<std::string, float>> m_values;
};

} // namespace pe_kv_host
