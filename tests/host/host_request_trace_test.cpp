// What a trace keeps of an element's requests: enough to tell which input
// of the element a failure followed, and nothing after the failure.
#include "host/host_request_trace.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/gen_util.h"
#include "host/grx_micro_tnodes_dag.h"
#include "host/grx_micro_tnodes_path.h"
#include "host/host_call_journal.h"
#include "host/host_fault_injection.h"
#include "host/host_injected_fault.h"
#include "host/msg_internal_error.h"
#include "host/pe.h"

namespace {

// Lifts get_datarate_from_string to public so that a test can call it on the class itself, without
// an element.
class PLAIN_PE : public PE
{
public:
    using PE::get_datarate_from_string;
    using PE::PE;
};

// Turns a plain number into a kind, so that the tests can use kinds by number.
constexpr GRX_MICRO_TNODES_ENUM kind(int value)
{
    return GRX_MICRO_TNODES_ENUM(value);
}

// A block as the elements see it: a top level that holds an attribute, and
// a sub-block with one supply rail and a port map of one port.
class HostRequestTrace : public testing::Test
{
protected:
    // The 8741 node between the sub-block and the map root is not kept in a member. The look-ups
    // reach the root from m_sub_node by the path 8741, 9522.
    HostRequestTrace()
        : m_top_node(m_graph.add_node(GRX_MICRO_TNODES_Z1565A)),
          m_sub_node(m_graph.add_child(m_top_node, 9522)),
          m_map_root(m_graph.add_child(m_graph.add_child(m_sub_node, 8741), 9522)),
          m_port(m_graph.add_child(m_map_root, 100)), m_attribute(m_graph.add_child(m_port, 7)),
          m_top(1, GRX_MICRO_TNODES_Z1565A, m_top_node, nullptr),
          m_sub(2, kind(9522), m_sub_node, &m_top)
    {
        // Set on the top level alone, so a look-up of kind 7 through m_sub has to climb to its
        // parent.
        m_top.set_attribute_value(kind(7), "156.25 Mhz");
        m_sub.set_power_supply_voltage(kind(4097), 900);
        m_sub.set_base_vexo_result(false);
    }

    // Members are initialised in this order, whatever the constructor's list says. The graph must
    // come before its nodes, each node before its children, and both nodes and m_top before the
    // elements that are built from them.
    GRX_MICRO_TNODES_DAG m_graph;
    GRX_DAG_NODE m_top_node;
    GRX_DAG_NODE m_sub_node;
    GRX_DAG_NODE m_map_root;
    GRX_DAG_NODE m_port;
    GRX_DAG_NODE m_attribute;
    PLAIN_PE m_top;
    PLAIN_PE m_sub;
};

TEST_F(HostRequestTrace, KeepsWhatEachLookUpAskedAndFound)
{
    // Opened after the fixture is built, so the set-up calls are not in it and the indexes below
    // start at the first look-up.
    HOST_REQUEST_TRACE trace;
    PE::move_to_micro_tnode(m_sub_node, GRX_MICRO_TNODES_PATH{kind(8741), kind(9522)});
    // The first step of this path exists and the second does not, so the look-up fails part of the
    // way down.
    PE::move_to_micro_tnode(m_sub_node, GRX_MICRO_TNODES_PATH{kind(8741), kind(1)});
    m_attribute.key();
    m_map_root.get_children();
    m_sub.get_attribute_value(kind(7));
    m_sub.get_attribute_value(std::string("op_mode"));
    m_sub.get_power_supply_voltages().find(kind(4097));
    m_sub.get_power_supply_voltages().find(kind(4098));
    const std::vector<HOST_REQUEST> requests = trace.requests();
    // An assertion that ends the test, because the lines below index up to 7 and would read past
    // the end of a shorter list.
    ASSERT_EQ(requests.size(), 8U);

    EXPECT_EQ(requests[0].m_call, HOST_CALL::PE_MOVE_TO_MICRO_TNODE);
    EXPECT_EQ(requests[0].m_node, m_sub_node);
    EXPECT_EQ(requests[0].m_found_node, m_map_root);
    // The key kept for a path is its last kind: 9522 here, and 1 for the path that was not found.
    EXPECT_EQ(requests[0].m_key, 9522);
    EXPECT_FALSE(requests[1].m_found);
    EXPECT_EQ(requests[1].m_key, 1);

    EXPECT_EQ(requests[2].m_node, m_attribute);
    EXPECT_EQ(requests[2].m_key, 7);
    EXPECT_EQ(requests[3].m_call, HOST_CALL::GRX_DAG_NODE_GET_CHILDREN);
    EXPECT_EQ(requests[3].m_node, m_map_root);

    // The value is the parent's, asked of the sub-block.
    EXPECT_EQ(requests[4].m_element, &m_sub);
    EXPECT_EQ(requests[4].m_holder, &m_top);
    EXPECT_EQ(requests[4].m_answer, "156.25 Mhz");
    EXPECT_TRUE(requests[4].m_found);
    EXPECT_EQ(requests[5].m_text, "op_mode");
    // Neither the sub-block nor its parent has this name, so there is no holder to point to.
    EXPECT_EQ(requests[5].m_holder, nullptr);
    EXPECT_FALSE(requests[5].m_found);

    // The map is told apart by its address, so the accessor must return the element's own map and
    // not a copy. The accessor adds no request; the find on the map does.
    EXPECT_EQ(requests[6].m_map, &m_sub.get_power_supply_voltages());
    EXPECT_EQ(requests[6].m_key, 4097);
    EXPECT_TRUE(requests[6].m_found);
    EXPECT_FALSE(requests[7].m_found);
}

TEST_F(HostRequestTrace, EndsAtTheReportOfAnInternalError)
{
    HOST_REQUEST_TRACE trace;
    const std::string text = m_sub.get_attribute_value(kind(7));
    // Units are case-sensitive: "Mhz" is not "MHz", so this text is reported as an error.
    EXPECT_THROW(PLAIN_PE::get_datarate_from_string(text), MSG_INTERNAL_ERROR);
    // What runs after the failure is not what the element read before it.
    gen_atoi("1");
    EXPECT_TRUE(trace.stopped());
    const std::vector<HOST_REQUEST> requests = trace.requests();
    // The attribute look-up and the failed parse are the two requests; gen_atoi came after the
    // stop and is missing.
    ASSERT_EQ(requests.size(), 2U);
    EXPECT_EQ(requests[1].m_call, HOST_CALL::PE_GET_DATARATE_FROM_STRING);
    EXPECT_EQ(requests[1].m_text, "156.25 Mhz");
}

TEST_F(HostRequestTrace, KeepsTheLastCallsAndTheResultOfTheBaseExport)
{
    HOST_REQUEST_TRACE trace;
    // Twice the capacity, so the oldest requests must have been dropped. The export below then
    // takes the last place and leaves KEPT - 1 of the gen_itoa calls before it.
    for (std::size_t call = 0; call < 2 * HOST_REQUEST_TRACE::KEPT; ++call) {
        gen_itoa(static_cast<long long>(call), 10);
    }
    PE_VEXO_INFO_MAP report_info;
    PE_VEXO_VALUE_MAP values;
    EXPECT_FALSE(m_sub.get_vexo_info(report_info, values));
    const std::vector<HOST_REQUEST> requests = trace.requests();
    ASSERT_EQ(requests.size(), HOST_REQUEST_TRACE::KEPT);
    EXPECT_EQ(requests.front().m_call, HOST_CALL::GEN_ITOA);
    EXPECT_EQ(requests.back().m_call, HOST_CALL::PE_GET_VEXO_INFO);
    EXPECT_EQ(requests.back().m_element, &m_sub);
    // For the export, m_found carries the returned result, which the fixture set to false.
    EXPECT_FALSE(requests.back().m_found);
}

TEST(HostRequestTraceApart, SetsTheThreadsJournalAndInjectionAsideWhileOpen)
{
    HOST_CALL_JOURNAL journal;
    // The second counted call fails. "1" is counted first, "2" is hidden by the open trace, so "3"
    // is the second and throws. The journal also ends at 2, since it lists the throwing call but
    // not the one made under the trace.
    HOST_FAULT_INJECTION injection(2, HOST_FAULT_MODE::ONCE);
    gen_atoi("1");
    {
        HOST_REQUEST_TRACE trace;
        EXPECT_NO_THROW(gen_atoi("2"));
    }
    EXPECT_THROW(gen_atoi("3"), HOST_INJECTED_FAULT);
    EXPECT_EQ(journal.count(HOST_CALL::GEN_ATOI), 2U);
}

TEST(HostRequestTraceApart, LeavesTheServicesUnrecordedOnceClosed)
{
    EXPECT_EQ(HOST_PROBE::request(), nullptr);
    {
        HOST_REQUEST_TRACE trace;
        gen_atoi("1");
        EXPECT_NE(HOST_PROBE::request(), nullptr);
    }
    // The pointer is null again as soon as the trace's scope ends, even though a call was made
    // through it.
    EXPECT_EQ(HOST_PROBE::request(), nullptr);
}

} // namespace
