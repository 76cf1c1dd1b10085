#include "reference_host/design/design_element.h"

#include "host/pe.h"

namespace pe_kv_host {

namespace {

GRX_MICRO_TNODES_ENUM kind(std::int32_t value)
{
    return GRX_MICRO_TNODES_ENUM(value);
}

} // namespace

DESIGN_ELEMENT::EXTRAS& DESIGN_ELEMENT::extras()
{
    if (!m_extras) {
        m_extras = std::make_unique<EXTRAS>();
    }
    return *m_extras;
}

const DESIGN_ELEMENT::EXTRAS& DESIGN_ELEMENT::extras() const
{
    static const EXTRAS NONE;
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
            names.push_back(kind(name));
        }
    } else if (m_port_attr_map) {
        names.reserve(m_port_attr_map->m_port_count);
        m_port_attr_map->for_each_port(
            [&names](const DESIGN_PORT_MAP::PORT& port) { names.push_back(kind(port.m_kind)); });
    }
    return names;
}

void DESIGN_ELEMENT::set_up(PE& element) const
{
    element.set_used(m_used);
    for (const auto& [name, value] : extras().m_attributes) {
        element.set_attribute_value(name, value);
    }
    for (const auto& [attribute_kind, value] : extras().m_kind_attributes) {
        element.set_attribute_value(kind(attribute_kind), value);
    }
    if (!m_global_heat_source.empty()) {
        element.set_global_heat_source(m_global_heat_source);
    }
    if (!m_local_heat_source.empty()) {
        element.set_local_heat_source(m_local_heat_source);
    }
    element.set_vid_bin(m_vid_bin);
    element.set_vid_max_voltage(m_vid_max_voltage);
    if (m_supplies) {
        for (const auto& [rail, voltage] : *m_supplies) {
            element.set_power_supply_voltage(kind(rail), voltage);
        }
    }
    element.set_bcm_port_names(port_names());
    const DESIGN_BASE_VEXO& vexo = base_vexo();
    if (!vexo.m_entries.empty()) {
        element.set_base_vexo_entries(
            PE_VEXO_INFO_MAP(vexo.m_entries.begin(), vexo.m_entries.end()));
    }
    if (!vexo.m_values.empty()) {
        PE_VEXO_VALUE_MAP values;
        for (const auto& [key, value] : vexo.m_values) {
            values.set(key, value);
        }
        element.set_base_vexo_values(std::move(values));
    }
    element.set_base_vexo_result(vexo.m_result);
}

} // namespace pe_kv_host
