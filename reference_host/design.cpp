#include "reference_host/design.h"

namespace pe_kv_host {

std::vector<std::int32_t> DESIGN_ELEMENT::port_names() const
{
    if (m_port_names) {
        return *m_port_names;
    }
    std::vector<std::int32_t> names;
    if (m_port_attr_map) {
        names.reserve(m_port_attr_map->m_ports.size());
        for (const DESIGN_PORT& port : m_port_attr_map->m_ports) {
            names.push_back(port.m_kind);
        }
    }
    return names;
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
