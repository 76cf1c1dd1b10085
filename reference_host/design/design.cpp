#include "reference_host/design/design.h"

namespace pe_kv_host {

DESIGN_ELEMENT_EXTRAS& DESIGN_ELEMENT::extras()
{
    if (!m_extras) {
        m_extras = std::make_unique<DESIGN_ELEMENT_EXTRAS>();
    }
    return *m_extras;
}

const DESIGN_ELEMENT_EXTRAS& DESIGN_ELEMENT::extras() const
{
    static const DESIGN_ELEMENT_EXTRAS NONE;
    return m_extras ? *m_extras : NONE;
}

const DESIGN_BASE_VEXO& DESIGN_ELEMENT::base_vexo() const
{
    static const DESIGN_BASE_VEXO DEFAULT;
    return m_base_vexo ? *m_base_vexo : DEFAULT;
}

std::vector<GRX_MICRO_TNODES_ENUM> DESIGN_ELEMENT::port_names() const
{
    std::vector<GRX_MICRO_TNODES_ENUM> names;
    if (const std::optional<std::vector<std::int32_t>>& given = extras().m_port_names) {
        names.reserve(given->size());
        for (const std::int32_t name : *given) {
            names.push_back(GRX_MICRO_TNODES_ENUM(name));
        }
    } else if (m_port_attr_map) {
        names.reserve(m_port_attr_map->m_port_count);
        m_port_attr_map->for_each_port([&names](const DESIGN_PORT_MAP::PORT& port) {
            names.push_back(GRX_MICRO_TNODES_ENUM(port.m_kind));
        });
    }
    return names;
}

void DESIGN_PORT_MAP::add_port(std::int32_t kind, const std::vector<std::int32_t>& attributes)
{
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
