/*
 * Builds the graph, the two elements and the inputs for one case, then runs the operation or its
 * floor once on them. The constructor makes the top-level element and its sub-block for each case,
 * then adds only what the case's operation reads. run_element and run_floor write to the same
 * power, maps and result, so a caller comparing the two on one fixture must read the first outcome
 * before starting the second. Toggle rates stay on the element until the caller clears them.
 */
#include "bench/pe_kv_bench_fixture.h"

#include "bench/pe_kv_bench_class.h"

#include <cmath>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "bench/pe_kv_floor.h"
#include "host/pe_shared_string.h"
#include "power/pe_kv/pe_kv_duv.h"
#include "power/pe_kv/pe_kv_voska3.h"
#include "power/pe_kv/pe_kv_zeb.h"

namespace {

// The clock frequencies that the ports of a port map share, one attribute
// kind each, in the units that the engine writes.
const char* const CLOCK_FREQUENCIES[] = {"156.25 MHz", "322.265625 MHz", "644.53125 MHz",
                                         "1.5 GHz"};
// Clock kinds count up from here, one for each frequency: 30000 to 30003.
constexpr int CLOCK_ATTRIBUTE_KIND = 30000;
// Port kinds count up from here. 512 ports end at 20511; more than 10000 would run into the clock
// kinds.
constexpr int FIRST_PORT_KIND = 20000;

// Nominal voltages in mV: the seven scaled rails and two that are not.
const std::pair<int, int> SUPPLY_VOLTAGES[] = {
    {3030, 850}, {3036, 800},  {3037, 800},  {6014, 900},  {8263, 800},
    {8264, 750}, {8465, 1000}, {3000, 1800}, {3001, 1200},
};
constexpr int SCALED_RAIL = 8263;
// Must match the rail's entry in SUPPLY_VOLTAGES: the floor's factor is worked out from this
// constant, while the element is given the table's voltage.
constexpr int SCALED_RAIL_VOLTAGE = 800;
constexpr int VID_MAX_VOLTAGE = 900;

} // namespace

PE_KV_BENCH_FIXTURE::PE_KV_BENCH_FIXTURE(const PE_KV_BENCH_CASE& bench_case)
    : m_case(bench_case),
      m_instance_path(pe_kv_bench_class_info(bench_case.m_class).m_instance_path)
{
    const PE_KV_BENCH_CLASS_INFO& set_up = pe_kv_bench_class_info(m_case.m_class);
    const GRX_DAG_NODE top_node = m_graph.add_node(set_up.m_top_level);
    // The top-level element comes first because the sub-block is handed a plain pointer to it.
    // m_top is also declared before m_element, so the sub-block is destroyed before its parent.
    m_top = make_element(0, set_up.m_top_level, top_node, nullptr);
    m_element = make_element(1, set_up.m_sub_block, m_graph.add_child(top_node, set_up.m_sub_block),
                             m_top.get());
    m_model_group = set_up.m_model_group;
    switch (m_case.m_operation) {
    // Needs only the element and the model group set above.
    case PE_KV_BENCH_OPERATION::ANNOTATE_POWER:
        break;
    case PE_KV_BENCH_OPERATION::ANNOTATE_TOGGLE_RATE:
        add_port_attr_map(m_case.m_ports);
        break;
    case PE_KV_BENCH_OPERATION::SCALE_DYNAMIC_POWER_AT_VID_MAX:
        set_up_scaling();
        break;
    case PE_KV_BENCH_OPERATION::GET_VEXO_INFO:
        set_up_export();
        break;
    }
}

PE_KV_BENCH_FIXTURE::~PE_KV_BENCH_FIXTURE() = default;

// Both elements get the same instance path, that of the class's row. m_case and m_instance_path
// must be set before this is called.
std::unique_ptr<PE> PE_KV_BENCH_FIXTURE::make_element(int id, GRX_MICRO_TNODES_ENUM type,
                                                      GRX_DAG_NODE node, PE_BASE* parent) const
{
    return pe_kv_bench_class_info(m_case.m_class).m_make(id, type, node, parent, m_instance_path);
}

// Builds the tree that the floor walks: the element's node, a node of kind 8741, a node of the
// element's own type, the ports, and one clock node under each port. The clocks are dealt out in
// turn: port 5 has kind 20005 and, as 5 % 4 is 1, clock kind 30001, "322.265625 MHz".
void PE_KV_BENCH_FIXTURE::add_port_attr_map(int ports)
{
    const int clocks = static_cast<int>(std::size(CLOCK_FREQUENCIES));
    for (int clock = 0; clock < clocks; ++clock) {
        // Set on the top-level element although the sub-block is asked for them: a lookup there
        // falls back to the parent.
        m_top->set_attribute_value(GRX_MICRO_TNODES_ENUM(CLOCK_ATTRIBUTE_KIND + clock),
                                   CLOCK_FREQUENCIES[clock]);
    }
    const GRX_DAG_NODE root =
        m_graph.add_child(m_graph.add_child(m_element->get_node(), 8741), m_element->get_type());
    std::vector<GRX_MICRO_TNODES_ENUM> port_names;
    for (int port = 0; port < ports; ++port) {
        const GRX_DAG_NODE port_node = m_graph.add_child(root, FIRST_PORT_KIND + port);
        // The floor takes the first child of each port without checking, so a port must have one.
        m_graph.add_child(port_node, CLOCK_ATTRIBUTE_KIND + port % clocks);
        port_names.push_back(GRX_MICRO_TNODES_ENUM(FIRST_PORT_KIND + port));
    }
    m_element->set_bcm_port_names(std::move(port_names));
}

void PE_KV_BENCH_FIXTURE::set_up_scaling()
{
    m_element->set_vid_bin(true);
    m_element->set_vid_max_voltage(VID_MAX_VOLTAGE);
    for (const auto& [rail, voltage] : SUPPLY_VOLTAGES) {
        m_element->set_power_supply_voltage(GRX_MICRO_TNODES_ENUM(rail), voltage);
    }
    m_rail = GRX_MICRO_TNODES_ENUM(SCALED_RAIL);
    m_power_in = 10.0;
    m_power = m_power_in;
    // (900 / 800) squared is 1.265625, which takes 10.0 to 12.65625. Without the conversions to
    // double the division would be done in integers and the factor would be 1.
    m_factor = std::pow(double(VID_MAX_VOLTAGE) / double(SCALED_RAIL_VOLTAGE), 2.0);
}

void PE_KV_BENCH_FIXTURE::set_up_export()
{
    // All three attributes are set for each class, though the VOSKA3 floor reads the first two,
    // the ZEB floor the third and the DUV floor none.
    m_top->set_attribute_value("powermode_ac_csr", "AC_XCVR_CSR_ON");
    m_top->set_attribute_value("bti_protected", "TRUE");
    m_top->set_attribute_value("powermode_ac", "ENABLED");
    m_element->set_global_heat_source(PE_SHARED_STRING<PE_GLOBAL_HEAT_SOURCE_TYPE>(
        pe_kv_bench_class_info(m_case.m_class).m_heat_source));
    m_element->set_base_vexo_entries({{"block", "kv_hard_ip"}});
    m_element->set_base_vexo_values({{"static_power_mw", 1.5F}});
    // Written out by hand to agree with the class table: 3 and 1 end the last two segments of the
    // VOSKA3 path, 07 ends its heat source, and 2 ends the DUV path. If a path there changes,
    // these must change with it, or the floor will write other entries than the element.
    m_vexo_input.m_pair_id_str = "3";
    m_vexo_input.m_channel_id_str = "1";
    m_vexo_input.m_ch_location = 7;
    m_vexo_input.m_ch_location_str = "07";
    m_vexo_input.m_port_id_str = "2";
}

void PE_KV_BENCH_FIXTURE::run_element()
{
    switch (m_case.m_operation) {
    case PE_KV_BENCH_OPERATION::ANNOTATE_POWER:
        m_element->annotate_power();
        return;
    case PE_KV_BENCH_OPERATION::ANNOTATE_TOGGLE_RATE:
        pe_kv_bench_with_class(m_case.m_class, [this](auto row) {
            static_cast<typename decltype(row)::TYPE&>(*m_element).annotate_toggle_rate();
        });
        return;
    case PE_KV_BENCH_OPERATION::SCALE_DYNAMIC_POWER_AT_VID_MAX:
        // Starts from the same input on each run, so repeated runs do not compound the scaling.
        m_power = m_power_in;
        m_element->scale_dynamic_power_at_vid_max(m_rail, m_power);
        return;
    case PE_KV_BENCH_OPERATION::GET_VEXO_INFO:
        m_vexo_result = m_element->get_vexo_info(m_report_info, m_values);
        return;
    }
}

void PE_KV_BENCH_FIXTURE::run_floor()
{
    switch (m_case.m_operation) {
    case PE_KV_BENCH_OPERATION::ANNOTATE_POWER:
        pe_kv_floor_annotate_power(*m_element, m_model_group);
        return;
    case PE_KV_BENCH_OPERATION::ANNOTATE_TOGGLE_RATE:
        pe_kv_floor_annotate_toggle_rate(*m_element);
        return;
    case PE_KV_BENCH_OPERATION::SCALE_DYNAMIC_POWER_AT_VID_MAX:
        m_power = m_power_in;
        pe_kv_floor_scale_dynamic_power_at_vid_max(*m_element, m_rail, m_factor, m_power);
        return;
    case PE_KV_BENCH_OPERATION::GET_VEXO_INFO:
        // Called through the row's pointer, which gives the three floors one signature; the ZEB
        // one ignores the input.
        m_vexo_result =
            pe_kv_bench_class_info(m_case.m_class)
                .m_floor_get_vexo_info(*m_element, m_report_info, m_values, m_vexo_input);
        return;
    }
}
