/*
 * Carries a design's description of an element over to the plug-in's classes. construct() picks
 * the concrete class by ELEMENT_CLASS and returns it as a PE; set_up() then copies the design's
 * values into that object through PE, and annotate_toggle_rate() casts back to the concrete class.
 * The class named there must be the one that the element was constructed with, since the object
 * itself is not asked.
 */
#include "reference_host/flow/element_driver.h"

#include <cstdint>
#include <utility>

#include "host/pe.h"
#include "power/pe_kv/pe_kv_duv.h"
#include "power/pe_kv/pe_kv_voska3.h"
#include "power/pe_kv/pe_kv_zeb.h"

namespace pe_kv_host {

namespace {

// The design keeps kinds as plain integers; the cast does not check that the number names an
// enumerator.
GRX_MICRO_TNODES_ENUM kind(std::int32_t value)
{
    return static_cast<GRX_MICRO_TNODES_ENUM>(value);
}

} // namespace

std::unique_ptr<PE> ELEMENT_DRIVER::construct(ELEMENT_CLASS element_class, int id,
                                              GRX_MICRO_TNODES_ENUM type, GRX_DAG_NODE node,
                                              PE_BASE* parent, const std::string& instance_path)
{
    switch (element_class) {
    case ELEMENT_CLASS::VOSKA3:
        return std::make_unique<PE_KV_VOSKA3>(id, type, node, parent, instance_path);
    // The ZEB constructor takes no path.
    case ELEMENT_CLASS::ZEB:
        return std::make_unique<PE_KV_ZEB>(id, type, node, parent);
    case ELEMENT_CLASS::DUV:
        return std::make_unique<PE_KV_DUV>(id, type, node, parent, instance_path);
    }
    // Reached only for a value outside the enumerators handled above; the caller then gets a null
    // pointer.
    return nullptr;
}

void ELEMENT_DRIVER::annotate_toggle_rate(ELEMENT_CLASS element_class, PE& element)
{
    switch (element_class) {
    case ELEMENT_CLASS::VOSKA3:
        // static_cast makes no check at run time: an element of another class here would be
        // undefined behaviour.
        static_cast<PE_KV_VOSKA3&>(element).annotate_toggle_rate();
        return;
    case ELEMENT_CLASS::ZEB:
        static_cast<PE_KV_ZEB&>(element).annotate_toggle_rate();
        return;
    case ELEMENT_CLASS::DUV:
        static_cast<PE_KV_DUV&>(element).annotate_toggle_rate();
        return;
    }
}

void ELEMENT_DRIVER::set_up(const DESIGN_ELEMENT& design, PE& element)
{
    element.set_used(design.m_used);
    for (const auto& [name, value] : design.rare_fields().m_attributes) {
        element.set_attribute_value(name, value);
    }
    for (const auto& [attribute_kind, value] : design.rare_fields().m_kind_attributes) {
        element.set_attribute_value(kind(attribute_kind), value);
    }
    // The host's shared text is made from a copy: its type takes no text
    // that another already holds. The element lives only through its chunk.
    if (design.m_global_heat_source && !design.m_global_heat_source->empty()) {
        element.set_global_heat_source(
            PE_SHARED_STRING<PE_GLOBAL_HEAT_SOURCE_TYPE>(*design.m_global_heat_source));
    }
    if (design.m_local_heat_source && !design.m_local_heat_source->empty()) {
        element.set_local_heat_source(
            PE_SHARED_STRING<PE_LOCAL_HEAT_SOURCE_TYPE>(*design.m_local_heat_source));
    }
    element.set_vid_bin(design.m_vid_bin);
    element.set_vid_max_voltage(design.m_vid_max_voltage);
    // The list is held by pointer and may be null, in which case no supply voltage is set at all.
    if (design.m_supplies) {
        for (const auto& [rail, voltage] : *design.m_supplies) {
            element.set_power_supply_voltage(kind(rail), voltage);
        }
    }
    const std::vector<std::int32_t> port_kinds = design.port_names();
    std::vector<GRX_MICRO_TNODES_ENUM> port_names;
    port_names.reserve(port_kinds.size());
    for (const std::int32_t port_kind : port_kinds) {
        port_names.push_back(kind(port_kind));
    }
    // The port names are passed on even when there are none, unlike the two VEXO maps below, which
    // are set only when they hold something.
    element.set_bcm_port_names(std::move(port_names));
    const DESIGN_BASE_VEXO& vexo = design.base_vexo();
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
    // The result is handed over on each call, even when both maps were empty.
    element.set_base_vexo_result(vexo.m_result);
}

} // namespace pe_kv_host
