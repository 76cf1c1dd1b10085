/*
 * Checks that a Boost assertion failing inside range or iterator code is thrown as a
 * MSG_INTERNAL_ERROR that carries the failed expression, the module tag, the file and the line.
 * Each case hands a captureless lambda to a helper, which runs it and returns a copy of the caught
 * report for the comparisons.
 */
#include <string>

#include <gtest/gtest.h>

#include "host/grx_micro_tnodes_dag.h"
#include "host/msg_internal_error.h"

// This program links the library's diagnostics, so the Boost assertions of
// the code below go to the library's handler, as they do inside the plug-in.
namespace {

MSG_INTERNAL_ERROR report_of_failed_assertion(void (*operation)())
{
    try {
        operation();
    } catch (const MSG_INTERNAL_ERROR& report) {
        return report;
    }
    // Reached when the operation returns normally; the empty report then fails the caller's
    // comparisons too, without ending the test.
    ADD_FAILURE() << "no assertion failed";
    return MSG_INTERNAL_ERROR("", "", "", 0);
}

} // namespace

TEST(BoostAssertionHandler, MakesAFailedAssertionAnInternalError)
{
    const MSG_INTERNAL_ERROR front = report_of_failed_assertion([] {
        GRX_MICRO_TNODES_DAG graph;
        graph.add_node(1).get_children().front();
    });
    EXPECT_EQ(front.message(), "!empty()");
    EXPECT_EQ(front.module(), "PE_KV");
    EXPECT_NE(front.file().find("boost/range/iterator_range_core.hpp"), std::string::npos);
    EXPECT_GT(front.line(), 0);

    const MSG_INTERNAL_ERROR unset = report_of_failed_assertion([] {
        GRX_MICRO_TNODES_DAG graph;
        const GRX_DAG_NODE parent = graph.add_node(1);
        graph.add_child(parent, 2);
        // Built from the base position alone, the iterator has no transform function set, so
        // dereferencing it trips the m_impl assertion.
        const GRX_DAG_NODE::CHILDREN::iterator iterator(parent.get_children().begin().base());
        static_cast<void>(*iterator);
    });
    EXPECT_EQ(unset.message(), "m_impl");
    EXPECT_EQ(unset.module(), "PE_KV");
    EXPECT_NE(unset.file().find("boost/range/detail/default_constructible_unary_fn.hpp"),
              std::string::npos);
}
