/*
 * Appends a port to the flat cells: kind 5 with attributes {7, 9} becomes 5, 2, 7, 9.
 */
#include "reference_host/design/design_port_map.h"

namespace pe_kv_host {

void DESIGN_PORT_MAP::add_port(std::int32_t kind, const std::vector<std::int32_t>& attributes)
{
    m_cells.push_back(kind);
    m_cells.push_back(static_cast<std::int32_t>(attributes.size()));
    m_cells.insert(m_cells.end(), attributes.begin(), attributes.end());
    ++m_port_count;
}

} // namespace pe_kv_host
