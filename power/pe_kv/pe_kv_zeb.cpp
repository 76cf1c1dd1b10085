#include "power/pe_kv/pe_kv_zeb.h"

#include <string>

#include "power/pe_kv/diagnostics/pe_kv_check.h"
#include "power/pe_kv/pe_kv_element_support.h"

namespace {

const std::string POWERMODE_AC_ATTRIBUTE("powermode_ac");
const std::string DISABLED_POWER_MODE("DISABLED");
const std::string CH_DIE_LOCATION_KEY("ch_die_location");

constexpr int SUB_BLOCK_MODEL_GROUP = 9;
constexpr GRX_MICRO_TNODES_ENUM VEXO_KIND = GRX_MICRO_TNODES_ENUM(9522);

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
    PE_KV_CHECK(m_top_level_type == GRX_MICRO_TNODES_Z1565A);
}

PE_KV_ZEB::PE_KV_ZEB(const PE_KV_ZEB& source) : PE(source) {}

PE_KV_ZEB::~PE_KV_ZEB() = default;

void PE_KV_ZEB::annotate_power()
{
    const PE_KV_KIND_ROLE role = kind_role(m_type);
    if (role == PE_KV_KIND_ROLE::TOP_LEVEL) {
        m_category = PE_KV_TOP_LEVEL_CATEGORY;
        m_model_group = PE_KV_TOP_LEVEL_MODEL_GROUP;
    } else if (role != PE_KV_KIND_ROLE::UNHANDLED) {
        m_model_group = SUB_BLOCK_MODEL_GROUP;
        annotate_power_ippwrmod(false);
    } else {
        pe_kv_report_unhandled_power_type(
            *this, "PE_KV_ZEB : Unhandled power element type in annotate_power: %s.", PE_KV_HERE);
    }
}

void PE_KV_ZEB::annotate_toggle_rate()
{
    if (pe_kv_reads_port_attr_map(*this, kind_role(m_type), PE_KV_HERE)) {
        annotate_toggle_rate_port_attr_map();
    }
}

void PE_KV_ZEB::annotate_toggle_rate_port_attr_map()
{
    pe_kv_annotate_toggle_rate_port_attr_map(*this, m_node, m_type, m_bcm_port_names,
                                             &get_datarate_from_string,
                                             PE_KV_FREQUENCY_TO_TOGGLE_RATE_FACTOR, PE_KV_HERE);
}

bool PE_KV_ZEB::get_vexo_info(PE_VEXO_INFO_MAP& report_info, PE_VEXO_VALUE_MAP& values) const
{
    if (!m_used) {
        return false;
    }
    if (m_type != VEXO_KIND) {
        pe_kv_report_unhandled_type(*this,
                                    "Unhandled POWER_ELEMENT type in PE_KV_ZEB::get_vexo_info: %s",
                                    PE_KV_UNHANDLED_VEXO_MESSAGE, PE_KV_HERE);
    }
    const std::string op_mode = get_attribute_value(POWERMODE_AC_ATTRIBUTE);
    PE_KV_CHECK(!op_mode.empty());
    if (op_mode == DISABLED_POWER_MODE) {
        return false;
    }

    const bool ret_val = PE::get_vexo_info(report_info, values);
    PE_KV_CHECK(ret_val);
    report_info[CH_DIE_LOCATION_KEY] = get_global_heat_source().c_str();
    return ret_val;
}

void PE_KV_ZEB::scale_dynamic_power_at_vid_max(GRX_MICRO_TNODES_ENUM rail, double& power) const
{
    if (is_vid_bin() && pe_kv_is_vid_max_scaled_rail(rail)) {
        pe_kv_scale_dynamic_power_at_vid_max(m_power_supply_voltages, m_vid_max_voltage, rail,
                                             power, PE_KV_HERE);
    }
}
