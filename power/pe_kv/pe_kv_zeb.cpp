/*
 * Sorts the nodes of a ZEB block into roles by their kind, and annotates, reports and scales power
 * accordingly. Both annotation methods ask kind_role what the element is, so that switch is the
 * one place that decides which kinds they accept. get_vexo_info and scale_dynamic_power_at_vid_max
 * go by the element's own state instead, and turn away what does not concern them before they
 * check or change anything.
 */
#include "power/pe_kv/pe_kv_zeb.h"

#include <cmath>
#include <string>

#include "host/grx_micro_tnodes_path.h"
#include "power/pe_kv/diagnostics/pe_kv_check.h"
#include "power/pe_kv/pe_kv_element_support.h"

namespace {

const std::string POWERMODE_AC_ATTRIBUTE("powermode_ac");
const std::string DISABLED_POWER_MODE("DISABLED");
const std::string CH_DIE_LOCATION_KEY("ch_die_location");

constexpr int SUB_BLOCK_MODEL_GROUP = 9;
// The one kind that get_vexo_info reports. A used element of another kind, the top level included,
// is an internal error there and not a plain false.
constexpr GRX_MICRO_TNODES_ENUM VEXO_KIND = GRX_MICRO_TNODES_ENUM(9522);

// A test build of the library scales this class by another exponent, so
// that the suite can show a comparison of the two builds' reports naming
// exactly what moved; every other build scales as every class does.
#ifdef PE_KV_TEST_ZEB_SCALING_EXPONENT
constexpr double SCALING_EXPONENT = PE_KV_TEST_ZEB_SCALING_EXPONENT;
#else
constexpr double SCALING_EXPONENT = PE_KV_VID_MAX_SCALING_EXPONENT;
#endif

// The list has gaps: 9516 and 9517 are UNHANDLED although their neighbours are sub-blocks, so the
// cases cannot be folded into a range test.
PE_KV_KIND_ROLE kind_role(GRX_MICRO_TNODES_ENUM kind)
{
    switch (static_cast<std::int32_t>(kind)) {
    case GRX_MICRO_TNODES_Z1565A:
        return PE_KV_KIND_ROLE::TOP_LEVEL;
    case 9514:
    case 9515:
    case 9518:
    case 9519:
    case 9520:
    case 9521:
    case 9522:
    case 9523:
    case 9524:
    case 9525:
        return PE_KV_KIND_ROLE::SUB_BLOCK;
    default:
        return PE_KV_KIND_ROLE::UNHANDLED;
    }
}

} // namespace

PE_KV_ZEB::PE_KV_ZEB(int id, GRX_MICRO_TNODES_ENUM type, GRX_DAG_NODE node, PE_BASE* parent)
    : PE(id, type, node, parent)
{
    // Checked in the body because the base constructor is what sets m_top_level_type.
    PE_KV_CHECK(m_top_level_type == GRX_MICRO_TNODES_Z1565A);
}

// The class has no fields of its own, so the base copies everything; the source has already passed
// the check on the top-level kind.
PE_KV_ZEB::PE_KV_ZEB(const PE_KV_ZEB& source) : PE(source) {}

PE_KV_ZEB::~PE_KV_ZEB() = default;

void PE_KV_ZEB::annotate_power()
{
    switch (kind_role(m_type)) {
    case PE_KV_KIND_ROLE::TOP_LEVEL:
        m_category = PE_KV_TOP_LEVEL_CATEGORY;
        m_model_group = PE_KV_TOP_LEVEL_MODEL_GROUP;
        return;
    case PE_KV_KIND_ROLE::SUB_BLOCK:
    case PE_KV_KIND_ROLE::SUB_BLOCK_WITHOUT_PORT_MAP:
        m_model_group = SUB_BLOCK_MODEL_GROUP;
        annotate_power_ippwrmod(false);
        return;
    case PE_KV_KIND_ROLE::UNHANDLED:
        break;
    }
    PE_KV_FAIL_KIND(*this, "PE_KV_ZEB : Unhandled power element type in annotate_power: %s.");
}

void PE_KV_ZEB::annotate_toggle_rate()
{
    switch (kind_role(m_type)) {
    case PE_KV_KIND_ROLE::TOP_LEVEL:
        return;
    case PE_KV_KIND_ROLE::SUB_BLOCK:
        annotate_toggle_rate_port_attr_map();
        return;
    case PE_KV_KIND_ROLE::SUB_BLOCK_WITHOUT_PORT_MAP:
    case PE_KV_KIND_ROLE::UNHANDLED:
        break;
    }
    // The message with the kind goes out first, since the failure below does not return and its
    // own text does not name the kind.
    pe_kv_debug_kind(*this, "Unhandled POWER_ELEMENT type in annotate_toggle_rate: %s");
    PE_KV_FAIL("Unhandled POWER_ELEMENT type in annotate_toggle_rate");
}

void PE_KV_ZEB::annotate_toggle_rate_port_attr_map()
{
    const GRX_DAG_NODE port_attr_map_root =
        move_to_micro_tnode(m_node, GRX_MICRO_TNODES_PATH{PE_KV_PORT_ATTR_MAP_KIND, m_type});
    PE_KV_CHECK(port_attr_map_root);
    const GRX_DAG_NODE::CHILDREN children = port_attr_map_root.get_children();
    // Only the counts are compared: a map with a port too few or too many fails here, before any
    // rate is set.
    PE_KV_CHECK(m_bcm_port_names.size() == children.size());
    for (const GRX_DAG_NODE port_node : children) {
        const GRX_MICRO_TNODES_ENUM port = port_node.key();
        const GRX_DAG_NODE::CHILDREN attribute_children = port_node.get_children();
        // The frequency is not stored in the map itself: the port's single child is keyed by an
        // attribute, and that attribute's value on this element is the text to parse.
        PE_KV_CHECK(attribute_children.size() == 1);
        const std::string clk_freq_str = get_attribute_value(attribute_children.front().key());
        PE_KV_CHECK(!clk_freq_str.empty());
        const float rate =
            get_datarate_from_string(clk_freq_str) * PE_KV_FREQUENCY_TO_TOGGLE_RATE_FACTOR;
        set_toggle_rate(port, rate);
    }
}

bool PE_KV_ZEB::get_vexo_info(PE_VEXO_INFO_MAP& report_info, PE_VEXO_VALUE_MAP& values) const
{
    // Tested before the kind, so an unused element of any kind gets false and never reaches the
    // failure below.
    if (!m_used) {
        return false;
    }
    if (m_type != VEXO_KIND) {
        pe_kv_debug_kind(*this, "Unhandled POWER_ELEMENT type in PE_KV_ZEB::get_vexo_info: %s");
        PE_KV_FAIL("Unhandled POWER_ELEMENT type in get_vexo_info");
    }
    const std::string op_mode = get_attribute_value(POWERMODE_AC_ATTRIBUTE);
    // An empty mode is an error and is not taken to mean that the block is powered.
    PE_KV_CHECK(!op_mode.empty());
    if (op_mode == DISABLED_POWER_MODE) {
        return false;
    }

    // The base fills the maps only after every way to return false has passed.
    const bool ret_val = PE::get_vexo_info(report_info, values);
    PE_KV_CHECK(ret_val);
    report_info[CH_DIE_LOCATION_KEY] = get_global_heat_source().c_str();
    return ret_val;
}

void PE_KV_ZEB::scale_dynamic_power_at_vid_max(GRX_MICRO_TNODES_ENUM rail, double& power) const
{
    if (!is_vid_bin() || !pe_kv_is_vid_max_scaled_rail(rail)) {
        return;
    }
    const auto power_supply_iter = m_power_supply_voltages.find(rail);
    PE_KV_CHECK(power_supply_iter != m_power_supply_voltages.end());
    PE_KV_CHECK(m_vid_max_voltage > 0.0);
    const double nominal_voltage = power_supply_iter->second;
    PE_KV_CHECK(nominal_voltage > 0.0);
    // With an exponent of 2, a maximum of 0.9 V over a nominal 0.8 V gives 1.125 squared,
    // 1.265625, so a power of 2.0 becomes 2.53125. The result replaces the input, so a second call
    // would scale it again.
    const double factor = std::pow(m_vid_max_voltage / nominal_voltage, SCALING_EXPONENT);
    power = factor * power;
}
