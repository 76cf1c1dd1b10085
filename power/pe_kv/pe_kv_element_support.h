// What the three element classes share: the roles of a kind in a class's
// kind table, the codes and constants of the power model, and the reports of
// an unhandled kind. Internal to the library.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "host/grx_dag_node.h"
#include "host/grx_micro_tnodes_enum.h"
#include "host/kmb_hash_lite.h"
#include "power/pe_kv/diagnostics/pe_kv_check.h"
#include "power/pe_kv/diagnostics/pe_kv_source_location.h"

class PE;
class PE_BASE;

// What a class's kind table says of an element's own kind.
enum class PE_KV_KIND_ROLE
{
    UNHANDLED,
    TOP_LEVEL,
    // A sub-block with a port attribute map to read toggle rates from.
    SUB_BLOCK,
    // A sub-block that the power model classifies but whose toggle rates are
    // not annotated from a port map.
    SUB_BLOCK_WITHOUT_PORT_MAP,
};

// Classification codes of the engine's power model.
constexpr int PE_KV_TOP_LEVEL_CATEGORY = 7;
constexpr int PE_KV_TOP_LEVEL_MODEL_GROUP = 15;

// The first kind of the path from a sub-block's node to its port attribute
// map; the element's own kind is the second.
constexpr GRX_MICRO_TNODES_ENUM PE_KV_PORT_ATTR_MAP_KIND = GRX_MICRO_TNODES_ENUM(8741);

// A port toggles twice per clock cycle.
constexpr float PE_KV_FREQUENCY_TO_TOGGLE_RATE_FACTOR = 2.0F;

// Dynamic power follows the square of the supply voltage.
constexpr double PE_KV_VID_MAX_SCALING_EXPONENT = 2.0;

// Whether dynamic power on `rail` is scaled to the maximum VID voltage.
constexpr bool pe_kv_is_vid_max_scaled_rail(GRX_MICRO_TNODES_ENUM rail)
{
    switch (static_cast<std::int32_t>(rail)) {
    case 3030:
    case 3036:
    case 3037:
    case 6014:
    case 8263:
    case 8264:
    case 8465:
        return true;
    default:
        return false;
    }
}

// The debug message and report of an unhandled kind in annotate_toggle_rate,
// the same in every class.
constexpr const char* PE_KV_UNHANDLED_TOGGLE_RATE_DEBUG_FORMAT =
    "Unhandled POWER_ELEMENT type in annotate_toggle_rate: %s";
constexpr const char* PE_KV_UNHANDLED_TOGGLE_RATE_MESSAGE =
    "Unhandled POWER_ELEMENT type in annotate_toggle_rate";

// The report of an unhandled kind in get_vexo_info, the same in every class;
// the debug message before it names the class.
constexpr const char* PE_KV_UNHANDLED_VEXO_MESSAGE =
    "Unhandled POWER_ELEMENT type in get_vexo_info";

// Reports `element`'s kind as unhandled in annotate_power: `format`, a printf
// format with one %s, filled in with the kind text.
[[noreturn]] void pe_kv_report_unhandled_power_type(const PE_BASE& element, const char* format,
                                                    PE_KV_SOURCE_LOCATION where);

// Announces `element`'s kind as unhandled with the level-2 debug message
// `debug_format` (one %s, the kind text), then reports `message`.
[[noreturn]] void pe_kv_report_unhandled_type(const PE_BASE& element, const char* debug_format,
                                              const char* message, PE_KV_SOURCE_LOCATION where);

// Whether annotate_toggle_rate of an element whose kind has `role` reads the
// port attribute map: true for a sub-block with one, false for the top level,
// which has no toggle rates to set. Any other role is reported as unhandled.
bool pe_kv_reads_port_attr_map(const PE_BASE& element, PE_KV_KIND_ROLE role,
                               PE_KV_SOURCE_LOCATION where);

using PE_KV_DATARATE_PARSER = float (*)(const std::string& text);

// The walk of annotate_toggle_rate_port_attr_map, the same in every class:
// each port of the map below `m_node` at [8741, `m_type`] gets the toggle
// rate of its clock frequency attribute, read by `get_datarate_from_string`
// (the host's protected service, handed over by the element), times
// `frequency_to_toggle_rate_factor`. The parameters carry the names of the
// element's members they stand for, so that every check names its condition
// as the element states it.
void pe_kv_annotate_toggle_rate_port_attr_map(
    PE& element, GRX_DAG_NODE m_node, GRX_MICRO_TNODES_ENUM m_type,
    const std::vector<GRX_MICRO_TNODES_ENUM>& m_bcm_port_names,
    PE_KV_DATARATE_PARSER get_datarate_from_string, float frequency_to_toggle_rate_factor,
    PE_KV_SOURCE_LOCATION where);

// The scaling of scale_dynamic_power_at_vid_max once the element is VID-binned
// and `rail` is scaled, the same in every class; the parameters carry the
// names of the element's members they stand for. `power` changes only when
// every check has passed. Inline: it runs for every rail of every element,
// and as a call of its own it made the operation a fifth slower.
inline void pe_kv_scale_dynamic_power_at_vid_max(
    const KMB_HASH_LITE<GRX_MICRO_TNODES_ENUM, int>& m_power_supply_voltages, int m_vid_max_voltage,
    GRX_MICRO_TNODES_ENUM rail, double& power, PE_KV_SOURCE_LOCATION where)
{
    const auto power_supply_iter = m_power_supply_voltages.find(rail);
    PE_KV_CHECK_AT(power_supply_iter != m_power_supply_voltages.end(), where);
    PE_KV_CHECK_AT(m_vid_max_voltage > 0.0, where);
    const double nominal_voltage = power_supply_iter->second;
    PE_KV_CHECK_AT(nominal_voltage > 0.0, where);
    const double factor =
        std::pow(m_vid_max_voltage / nominal_voltage, PE_KV_VID_MAX_SCALING_EXPONENT);
    power = factor * power;
}
