/*
 * Makes the host calls of each operation with the answers already supplied, so that their cost can
 * be set against the element's. Results that the floor has no use for are discarded, but the calls
 * that produce them stay, because their time belongs to the floor. The get_vexo_info floors share
 * one pattern: attribute reads if the class has them, the base export, then the class's own
 * entries on top.
 */
#include "bench/pe_kv_floor.h"

#include <string>

#include "bench/pe_kv_floor_access.h"
#include "host/gen_util.h"
#include "host/grx_dag_node.h"
#include "host/grx_micro_tnodes_path.h"

namespace {

// These strings are built once at start-up, so a floor does not build one from a literal on each
// call. The floors must therefore not run during another file's static initialization.
const std::string POWERMODE_AC_CSR_ATTRIBUTE("powermode_ac_csr");
const std::string BTI_PROTECTED_ATTRIBUTE("bti_protected");
const std::string POWERMODE_AC_ATTRIBUTE("powermode_ac");
const std::string CH_DIE_LOCATION_KEY("ch_die_location");
const std::string CH_LOCATION_KEY("ch_location");
const std::string DIE_LOCATION_KEY("die_location");
const std::string PORT_ID_KEY("port_id");

// The same kind that the fixture puts at the head of the port map.
constexpr GRX_MICRO_TNODES_ENUM PORT_ATTR_MAP_KIND = GRX_MICRO_TNODES_ENUM(8741);

// Keeps the compiler from dropping the inline part of a host call whose
// result the floor does not need.
template <class VALUE>
void keep(const VALUE& value)
{
    // Emits no instruction, but the compiler must assume that the value's memory is read, so it
    // has to compute the value.
    __asm__ __volatile__("" : : "r"(&value) : "memory");
}

} // namespace

void pe_kv_floor_annotate_power(PE& element, int model_group)
{
    element.set_model_group(model_group);
    PE_KV_FLOOR_ACCESS::call_annotate_power_ippwrmod(element, false);
}

void pe_kv_floor_annotate_toggle_rate(PE& element)
{
    const GRX_DAG_NODE port_attr_map_root = PE::move_to_micro_tnode(
        element.get_node(), GRX_MICRO_TNODES_PATH{PORT_ATTR_MAP_KIND, element.get_type()});
    for (const GRX_DAG_NODE port_node : port_attr_map_root.get_children()) {
        const GRX_MICRO_TNODES_ENUM port = port_node.key();
        // The key of the port's first child names the attribute that holds its clock: port 20006
        // has child 30002, which reads "644.53125 MHz". Twice the rate parsed from that text is
        // stored under the port's kind.
        const std::string clk_freq_str =
            element.get_attribute_value(port_node.get_children().front().key());
        element.set_toggle_rate(port,
                                PE_KV_FLOOR_ACCESS::get_datarate_from_string(clk_freq_str) * 2.0F);
    }
}

void pe_kv_floor_scale_dynamic_power_at_vid_max(const PE& element, GRX_MICRO_TNODES_ENUM rail,
                                                double factor, double& power)
{
    static_cast<void>(element.is_vid_bin());
    // The iterator is never dereferenced; only the lookup matters, and the factor comes from the
    // caller.
    keep(element.get_power_supply_voltages().find(rail));
    power = factor * power;
}

bool pe_kv_floor_get_vexo_info_voska3(const PE& element, PE_VEXO_INFO_MAP& report_info,
                                      PE_VEXO_VALUE_MAP& values,
                                      const PE_KV_FLOOR_VEXO_INPUT& input)
{
    static_cast<void>(element.get_attribute_value(POWERMODE_AC_CSR_ATTRIBUTE));
    static_cast<void>(element.get_attribute_value(BTI_PROTECTED_ATTRIBUTE));
    // The PE:: qualifier bypasses virtual dispatch. Without it the call would reach the element's
    // own override, and the floor would time the very code it is measured against.
    const bool ret_val = element.PE::get_vexo_info(report_info, values);
    report_info[CH_DIE_LOCATION_KEY] = element.get_global_heat_source().c_str();
    // The conversions are made for their cost alone; the text stored below comes ready-made from
    // the input.
    static_cast<void>(gen_atoi(input.m_pair_id_str));
    static_cast<void>(gen_atoi(input.m_channel_id_str));
    static_cast<void>(gen_itoa(input.m_ch_location, 10));
    report_info[CH_LOCATION_KEY] = input.m_ch_location_str;
    return ret_val;
}

bool pe_kv_floor_get_vexo_info_zeb(const PE& element, PE_VEXO_INFO_MAP& report_info,
                                   PE_VEXO_VALUE_MAP& values)
{
    static_cast<void>(element.get_attribute_value(POWERMODE_AC_ATTRIBUTE));
    const bool ret_val = element.PE::get_vexo_info(report_info, values);
    report_info[CH_DIE_LOCATION_KEY] = element.get_global_heat_source().c_str();
    // The base call's result is returned as it is, and the entry above is written even when that
    // is false.
    return ret_val;
}

bool pe_kv_floor_get_vexo_info_duv(const PE& element, PE_VEXO_INFO_MAP& report_info,
                                   PE_VEXO_VALUE_MAP& values, const PE_KV_FLOOR_VEXO_INPUT& input)
{
    const bool ret_val = element.PE::get_vexo_info(report_info, values);
    // DUV stores its heat source under die_location, where the other two use ch_die_location.
    report_info[DIE_LOCATION_KEY] = element.get_global_heat_source().c_str();
    static_cast<void>(gen_atoi(input.m_port_id_str));
    report_info[PORT_ID_KEY] = input.m_port_id_str;
    return ret_val;
}
