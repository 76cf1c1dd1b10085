/*
 * Sorts a power element by its kind into top level, sub-block or unhandled, and lets that role
 * decide which power and toggle-rate annotations it gets. The constructor stores the instance
 * path, and the report export later takes the port number from it. Port map walking, voltage
 * scaling and reports of unhandled kinds go to shared helpers, which receive PE_KV_HERE so that
 * their reports name this source.
 */
#include "power/pe_kv/pe_kv_duv.h"

#include <string>

#include "host/gen_util.h"
#include "power/pe_kv/diagnostics/pe_kv_check.h"
#include "power/pe_kv/pe_kv_element_support.h"

namespace {

const std::string DIE_LOCATION_KEY("die_location");
const std::string PORT_ID_KEY("port_id");

constexpr int SUB_BLOCK_MODEL_GROUP = 14;
constexpr GRX_MICRO_TNODES_ENUM VEXO_KIND = GRX_MICRO_TNODES_ENUM(15862);

// A kind not listed here is UNHANDLED, so a new sub-block kind must be added before annotate_power
// accepts it.
PE_KV_KIND_ROLE kind_role(GRX_MICRO_TNODES_ENUM kind)
{
    switch (static_cast<std::int32_t>(kind)) {
    case GRX_MICRO_TNODES_Z8889A:
    case GRX_MICRO_TNODES_Z8889B:
        return PE_KV_KIND_ROLE::TOP_LEVEL;
    case 15860:
    case 15861:
    case 15862:
    case 15863:
    case 15864:
    case 15865:
    case 15866:
    case 15867:
    case 24624:
    case 24625:
        return PE_KV_KIND_ROLE::SUB_BLOCK;
    default:
        return PE_KV_KIND_ROLE::UNHANDLED;
    }
}

} // namespace

PE_KV_DUV::PE_KV_DUV(int id, GRX_MICRO_TNODES_ENUM type, GRX_DAG_NODE node, PE_BASE* parent,
                     const std::string& instance_path)
    : PE(id, type, node, parent)
{
    // Only the block's top-level kind is checked. An element whose own kind is not in the table is
    // still built, and is reported when it is annotated.
    PE_KV_CHECK(m_top_level_type == GRX_MICRO_TNODES_Z8889A ||
                m_top_level_type == GRX_MICRO_TNODES_Z8889B);
    m_instance_path = instance_path;
}

PE_KV_DUV::PE_KV_DUV(const PE_KV_DUV& source) : PE(source), m_instance_path(source.m_instance_path)
{}

PE_KV_DUV::~PE_KV_DUV() = default;

void PE_KV_DUV::annotate_power()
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
            *this, "PE_KV_DUV : Unhandled power element type in annotate_power: %s.", PE_KV_HERE);
    }
}

void PE_KV_DUV::annotate_toggle_rate()
{
    if (pe_kv_reads_port_attr_map(*this, kind_role(m_type), PE_KV_HERE)) {
        annotate_toggle_rate_port_attr_map();
    }
}

void PE_KV_DUV::annotate_toggle_rate_port_attr_map()
{
    pe_kv_annotate_toggle_rate_port_attr_map(*this, m_node, m_type, m_bcm_port_names,
                                             &get_datarate_from_string,
                                             PE_KV_FREQUENCY_TO_TOGGLE_RATE_FACTOR, PE_KV_HERE);
}

bool PE_KV_DUV::get_vexo_info(PE_VEXO_INFO_MAP& report_info, PE_VEXO_VALUE_MAP& values) const
{
    // Tested before the kind, so an unused element of any kind gives false instead of a report.
    if (!m_used) {
        return false;
    }
    if (m_type != VEXO_KIND) {
        pe_kv_report_unhandled_type(*this,
                                    "Unhandled POWER_ELEMENT type in PE_KV_DUV::get_vexo_info: %s",
                                    PE_KV_UNHANDLED_VEXO_MESSAGE, PE_KV_HERE);
    }
    const bool ret_val = PE::get_vexo_info(report_info, values);
    PE_KV_CHECK(ret_val);
    // Written after the base's entries, so this value replaces one already stored under the same
    // key.
    report_info[DIE_LOCATION_KEY] = get_global_heat_source().c_str();

    // An empty path has no last character to take the port from.
    PE_KV_CHECK(!m_instance_path.empty());
    // Only the last character counts: a path ending in "_2" gives port 2, one ending in "12" also
    // gives 2, while '7' or a letter (read as -1) fails the range check below.
    const char port_id_char = m_instance_path.back();
    const std::string port_id_str(1, port_id_char);
    // gen_atoi reads any text that is not a number as 0, which would pass a
    // letter as port 0: only a decimal digit is read at all.
    const int port_id_int = port_id_char >= '0' && port_id_char <= '9' ? gen_atoi(port_id_str) : -1;
    // clang-format off
    PE_KV_CHECK(port_id_int >=0 && port_id_int <= 3);
    // clang-format on
    report_info[PORT_ID_KEY] = port_id_str;
    return ret_val;
}

void PE_KV_DUV::scale_dynamic_power_at_vid_max(GRX_MICRO_TNODES_ENUM rail, double& power) const
{
    // With a nominal 0.8 V and a maximum of 0.88 V the ratio is 1.1, so power grows by 1.21.
    // Otherwise it stays unchanged.
    if (is_vid_bin() && pe_kv_is_vid_max_scaled_rail(rail)) {
        pe_kv_scale_dynamic_power_at_vid_max(m_power_supply_voltages, m_vid_max_voltage, rail,
                                             power, PE_KV_HERE);
    }
}
