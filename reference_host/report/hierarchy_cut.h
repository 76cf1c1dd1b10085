#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "reference_host/report/report_model.h"

namespace pe_kv_host {

// A line of the hierarchy as a summary shows it: a level, or the rest of a
// level's children summed on one line.
struct HIERARCHY_ENTRY
{
    // From 1 for the first levels.
    std::size_t m_level = 1;
    // Null for the rest of the children of `m_parent` ("" for the first
    // levels).
    const HIERARCHY_NODE* m_node = nullptr;
    KEPT_TEXT m_parent;
    // How many levels the rest holds.
    std::size_t m_more = 0;
    std::size_t m_elements = 0;
    std::size_t m_internal_errors = 0;
    POWER_TOTAL m_power;
};

// The hierarchy in tree order with each level's heaviest `top` children
// and the rest of them on one line: what the summaries show, whatever the
// design's size.
std::vector<HIERARCHY_ENTRY> cut_hierarchy(const std::vector<HIERARCHY_NODE>& nodes,
                                           std::size_t top);

} // namespace pe_kv_host
