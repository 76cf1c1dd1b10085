#include "power/pe_kv/pe_kv_voska3.h"

#include <cmath>
#include <string>
#include <string_view>
#include <utility>

#include <boost/container/small_vector.hpp>

#include "host/gen_util.h"
#include "host/grx_micro_tnodes_path.h"
#include "power/pe_kv/diagnostics/pe_kv_check.h"
#include "power/pe_kv/pe_kv_element_support.h"

namespace {

const std::string POWERMODE_AC_CSR_ATTRIBUTE("powermode_ac_csr");
const std::string BTI_PROTECTED_ATTRIBUTE("bti_protected");
const std::string CSR_OFF_POWER_MODE("AC_XCVR_CSR_OFF");
const std::string BTI_UNPROTECTED("FALSE");
const std::string CH_DIE_LOCATION_KEY("ch_die_location");
const std::string CH_LOCATION_KEY("ch_location");

constexpr int SUB_BLOCK_MODEL_GROUP = 9;
constexpr GRX_MICRO_TNODES_ENUM VEXO_KIND = GRX_MICRO_TNODES_ENUM(8332);
// A block has 24 channels, numbered by pair and channel within the pair.
constexpr std::uint64_t CHANNELS_PER_PAIR = 2;

PE_KV_KIND_ROLE kind_role(GRX_MICRO_TNODES_ENUM kind)
{
    switch (static_cast<std::int32_t>(kind)) {
    case GRX_MICRO_TNODES_Z1545A:
        return PE_KV_KIND_ROLE::TOP_LEVEL;
    case 8318:
    case 8319:
    case 8320:
    case 8323:
    case 8330:
    case 8332:
    case 8335:
    case 8337:
    case 8339:
    case 8341:
    case 8415:
        return PE_KV_KIND_ROLE::SUB_BLOCK;
    case 8324:
        return PE_KV_KIND_ROLE::SUB_BLOCK_WITHOUT_PORT_MAP;
    default:
        return PE_KV_KIND_ROLE::UNHANDLED;
    }
}

// The segments of an instance path, as views into it: each '/' ends one and
// starts the next, so adjacent, leading and trailing '/' give empty segments.
// Cut by hand, since the Boost split keeps its finder on the heap, and a call
// of get_vexo_info would allocate for it on every element.
boost::container::small_vector<std::string_view, 8> cut_instance_path(std::string_view path)
{
    boost::container::small_vector<std::string_view, 8> segments;
    for (;;) {
        const std::size_t separator = path.find('/');
        if (separator == std::string_view::npos) {
            segments.emplace_back(path.data(), path.size());
            return segments;
        }
        // Built in place: a view built on the stack and copied in is read back
        // before its halves are stored, and the processor stalls on it.
        segments.emplace_back(path.data(), separator);
        path.remove_prefix(separator + 1);
    }
}

// What extract_instance_id reads of a path segment: the segment from its last
// '_' on, or the whole segment if it has none. Both checks and the id come out
// as for the whole segment, and a segment name too long for the string's own
// buffer costs no allocation.
std::string instance_id_part(std::string_view segment)
{
    const std::size_t delimiter_index = segment.rfind('_');
    return std::string(delimiter_index == std::string_view::npos ? segment
                                                                 : segment.substr(delimiter_index));
}

} // namespace

const float PE_KV_VOSKA3::FREQUENCY_TO_TOGGLE_RATE_FACTOR = PE_KV_FREQUENCY_TO_TOGGLE_RATE_FACTOR;

PE_KV_VOSKA3::PE_KV_VOSKA3(int id, GRX_MICRO_TNODES_ENUM type, GRX_DAG_NODE node, PE_BASE* parent,
                           const std::string& instance_path)
    : PE(id, type, node, parent)
{
    PE_KV_CHECK(m_top_level_type == GRX_MICRO_TNODES_Z1545A);
    m_instance_path = instance_path;
}

PE_KV_VOSKA3::PE_KV_VOSKA3(const PE_KV_VOSKA3& source)
    : PE(source), m_instance_path(source.m_instance_path)
{}

PE_KV_VOSKA3::~PE_KV_VOSKA3() = default;

void PE_KV_VOSKA3::annotate_power()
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
    PE_KV_FAIL_KIND(*this, "PE_VOSKA : Unhandled power element type in annotate_power: %s.");
}

void PE_KV_VOSKA3::annotate_toggle_rate()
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
    pe_kv_debug_kind(*this, "Unhandled POWER_ELEMENT type in annotate_toggle_rate: %s");
    PE_KV_FAIL("Unhandled POWER_ELEMENT type in annotate_toggle_rate");
}

void PE_KV_VOSKA3::annotate_toggle_rate_port_attr_map()
{
    const GRX_DAG_NODE port_attr_map_root =
        move_to_micro_tnode(m_node, GRX_MICRO_TNODES_PATH{PE_KV_PORT_ATTR_MAP_KIND, m_type});
    // Checked as in the other classes: a missing map would otherwise be read
    // as a map without ports.
    PE_KV_CHECK(port_attr_map_root);
    const GRX_DAG_NODE::CHILDREN children = port_attr_map_root.get_children();
    PE_KV_CHECK(m_bcm_port_names.size() == children.size());
    for (const GRX_DAG_NODE port_node : children) {
        const GRX_MICRO_TNODES_ENUM port = port_node.key();
        const GRX_DAG_NODE::CHILDREN attribute_children = port_node.get_children();
        PE_KV_CHECK(attribute_children.size() == 1);
        const std::string clk_freq_str = get_attribute_value(attribute_children.front().key());
        PE_KV_CHECK(!clk_freq_str.empty());
        const float rate = get_datarate_from_string(clk_freq_str) * FREQUENCY_TO_TOGGLE_RATE_FACTOR;
        set_toggle_rate(port, rate);
    }
}

bool PE_KV_VOSKA3::get_vexo_info(PE_VEXO_INFO_MAP& report_info, PE_VEXO_VALUE_MAP& values) const
{
    if (!m_used) {
        return false;
    }
    if (m_type != VEXO_KIND) {
        pe_kv_debug_kind(*this, "Unhandled POWER_ELEMENT type in PE_KV_VOSKA3::get_vexo_info: %s");
        PE_KV_FAIL("Unhandled POWER_ELEMENT type in get_vexo_info");
    }
    const std::string op_mode = get_attribute_value(POWERMODE_AC_CSR_ATTRIBUTE);
    const std::string bti_enabled = get_attribute_value(BTI_PROTECTED_ATTRIBUTE);
    PE_KV_CHECK(!op_mode.empty());
    PE_KV_CHECK(!bti_enabled.empty());
    if (op_mode == CSR_OFF_POWER_MODE && bti_enabled == BTI_UNPROTECTED) {
        return false;
    }

    const bool ret_val = PE::get_vexo_info(report_info, values);
    PE_KV_CHECK(ret_val);
    report_info[CH_DIE_LOCATION_KEY] = get_global_heat_source().c_str();

    const boost::container::small_vector<std::string_view, 8> instance_path_nodes =
        cut_instance_path(m_instance_path);
    PE_KV_CHECK(instance_path_nodes.size() == 5);
    const std::uint32_t pair_id = extract_instance_id(instance_id_part(instance_path_nodes[3]));
    const std::uint32_t channel_id = extract_instance_id(instance_id_part(instance_path_nodes[4]));
    // In 64 bits no pair of 32-bit ids can wrap around to a small channel.
    const std::uint64_t ch_location = CHANNELS_PER_PAIR * pair_id + channel_id;
    PE_KV_CHECK(ch_location < 24);

    std::string ch_location_str = gen_itoa(static_cast<long long>(ch_location), 10);
    if (ch_location_str.size() < 2) {
        ch_location_str.insert(ch_location_str.begin(), '0');
    }
    report_info[CH_LOCATION_KEY] = std::move(ch_location_str);
    return ret_val;
}

std::uint32_t PE_KV_VOSKA3::extract_instance_id(const std::string& instance_name) const
{
    const std::size_t delimiter_index = instance_name.rfind('_');
    // One line, so that the reported line holds the whole condition whichever
    // line of a macro call the compiler reports.
    // clang-format off
    PE_KV_CHECK(delimiter_index != std::string::npos && delimiter_index + 1 < instance_name.length());
    // clang-format on
    const std::string instance_id_str = instance_name.substr(delimiter_index + 1);
    PE_KV_CHECK(instance_id_str.find_first_not_of("0123456789") == std::string::npos);
    return static_cast<std::uint32_t>(gen_atoi(instance_id_str));
}

void PE_KV_VOSKA3::scale_dynamic_power_at_vid_max(GRX_MICRO_TNODES_ENUM rail, double& power) const
{
    if (!is_vid_bin() || !pe_kv_is_vid_max_scaled_rail(rail)) {
        return;
    }
    const auto power_supply_iter = m_power_supply_voltages.find(rail);
    PE_KV_CHECK(power_supply_iter != m_power_supply_voltages.end());
    PE_KV_CHECK(m_vid_max_voltage > 0.0);
    const double nominal_voltage = power_supply_iter->second;
    PE_KV_CHECK(nominal_voltage > 0.0);
    const double factor =
        std::pow(m_vid_max_voltage / nominal_voltage, PE_KV_VID_MAX_SCALING_EXPONENT);
    power = factor * power;
}
