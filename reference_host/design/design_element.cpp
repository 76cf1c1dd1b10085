/*
 * Reaches the parts of an element that are held outside it, and derives its port names. The
 * mutable rare_fields() allocates on first use while the const one does not, so code that only
 * reads should go through a const element.
 */
#include "reference_host/design/design_element.h"

namespace pe_kv_host {

DESIGN_ELEMENT::RARE_FIELDS& DESIGN_ELEMENT::rare_fields()
{
    if (!m_rare_fields) {
        m_rare_fields = std::make_unique<RARE_FIELDS>();
    }
    return *m_rare_fields;
}

const DESIGN_ELEMENT::RARE_FIELDS& DESIGN_ELEMENT::rare_fields() const
{
    // Returned by reference for every element without rare fields, so it must outlive the call.
    static const RARE_FIELDS NONE;
    return m_rare_fields ? *m_rare_fields : NONE;
}

const DESIGN_BASE_VEXO& DESIGN_ELEMENT::base_vexo() const
{
    static const DESIGN_BASE_VEXO DEFAULT;
    return m_base_vexo ? *m_base_vexo : DEFAULT;
}

std::vector<std::int32_t> DESIGN_ELEMENT::port_names() const
{
    if (const std::optional<std::vector<std::int32_t>>& given = rare_fields().m_port_names) {
        return *given;
    }
    std::vector<std::int32_t> names;
    if (m_port_attr_map) {
        names.reserve(m_port_attr_map->m_port_count);
        m_port_attr_map->for_each_port(
            [&names](const DESIGN_PORT_MAP::PORT& port) { names.push_back(port.m_kind); });
    }
    return names;
}

} // namespace pe_kv_host
