/*
 * Lists an element's port names, appends ports to a port map's flat cells, and counts a design's
 * elements; the ports that add_port() lays down are what port_names() walks when no list was
 * given.
 */
#include "reference_host/design.h"

namespace pe_kv_host {

std::vector<std::int32_t> DESIGN_ELEMENT::port_names() const
{
    if (m_port_names) {
        return *m_port_names;
    }
    std::vector<std::int32_t> names;
    if (m_port_attr_map) {
        names.reserve(m_port_attr_map->m_port_count);
        m_port_attr_map->for_each_port(
            [&names](const DESIGN_PORT_MAP::PORT& port) { names.push_back(port.m_kind); });
    }
    return names;
}

void DESIGN_PORT_MAP::add_port(std::int32_t kind, const std::vector<std::int32_t>& attributes)
{
    // Each port takes its kind, its attribute count, then the attributes: kind 7 with {3, 4}
    // appends 7, 2, 3, 4.
    m_cells.push_back(kind);
    m_cells.push_back(static_cast<std::int32_t>(attributes.size()));
    m_cells.insert(m_cells.end(), attributes.begin(), attributes.end());
    ++m_port_count;
}

std::size_t DESIGN::element_count() const
{
    std::size_t count = 0;
    for (const DESIGN_BLOCK& block : m_blocks) {
        count += 1 + block.m_sub_blocks.size();
    }
    return count;
}

} // namespace pe_kv_host
