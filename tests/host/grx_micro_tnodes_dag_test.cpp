/*
 * Exercises the host's graph of nodes and the handles that refer to them. Each test builds a small
 * graph through add_node, add_child and link, then reads it back through handles or through the
 * walk that elements use. Misuse is expected to surface as a thrown MSG_INTERNAL_ERROR, which
 * report_of catches so that a test can check its fields. The last tests use large or heavily
 * shared graphs, where the way the cycle check searches decides whether it can finish.
 */
#include <vector>

#include <gtest/gtest.h>

#include "host/grx_dag_node.h"
#include "host/grx_micro_tnodes_dag.h"
#include "host/msg_internal_error.h"
#include "host/pe.h"
#include "tests/support/dag_ladder.h"

namespace {

std::vector<GRX_MICRO_TNODES_ENUM> keys_of(const GRX_DAG_NODE::CHILDREN& children)
{
    std::vector<GRX_MICRO_TNODES_ENUM> keys;
    for (const GRX_DAG_NODE child : children) {
        keys.push_back(child.key());
    }
    return keys;
}

// PE::move_to_micro_tnode is the graph walk the elements use; it is public.
GRX_DAG_NODE move(GRX_DAG_NODE node, GRX_MICRO_TNODES_PATH path)
{
    return PE::move_to_micro_tnode(node, std::move(path));
}

// Runs `f` and returns a copy of the report it throws. If nothing is thrown, the failure is
// recorded and a blank report returned, so the caller's check of the module fails too. An
// exception of another type passes through.
template <class F>
MSG_INTERNAL_ERROR report_of(F&& f)
{
    try {
        f();
    } catch (const MSG_INTERNAL_ERROR& report) {
        return report;
    }
    ADD_FAILURE() << "nothing was reported";
    return MSG_INTERNAL_ERROR("", "", "", 0);
}

} // namespace

TEST(GrxMicroTnodesDag, KeepsChildrenInTheOrderTheyWereAdded)
{
    // The kinds go in as 3, 1, 2, so neither ascending nor descending storage could pass for
    // insertion order.
    GRX_MICRO_TNODES_DAG graph;
    const GRX_DAG_NODE root = graph.add_node(GRX_MICRO_TNODES_Z1545A);
    graph.add_child(root, 3);
    graph.add_child(root, 1);
    graph.add_child(root, 2);

    EXPECT_EQ(root.key(), GRX_MICRO_TNODES_Z1545A);
    const GRX_DAG_NODE::CHILDREN children = root.get_children();
    ASSERT_EQ(children.size(), 3U);
    EXPECT_EQ(children.front().key(), GRX_MICRO_TNODES_ENUM(3));
    EXPECT_EQ(keys_of(children),
              (std::vector<GRX_MICRO_TNODES_ENUM>{
                  GRX_MICRO_TNODES_ENUM(3), GRX_MICRO_TNODES_ENUM(1), GRX_MICRO_TNODES_ENUM(2)}));
    // The root counts as well as its three children.
    EXPECT_EQ(graph.size(), 4U);
}

TEST(GrxMicroTnodesDag, HandlesStayValidAsTheGraphGrows)
{
    GRX_MICRO_TNODES_DAG graph;
    // Taken before the growth and used after it: storage that moved its nodes would leave this
    // handle dangling.
    const GRX_DAG_NODE first = graph.add_node(1);
    for (int kind = 0; kind < 10000; ++kind) {
        graph.add_child(first, kind);
    }
    EXPECT_EQ(first.key(), GRX_MICRO_TNODES_ENUM(1));
    EXPECT_EQ(first.get_children().size(), 10000U);
    // Kinds start at 0, so the child at position 9999 has kind 9999.
    EXPECT_EQ((*(first.get_children().begin() + 9999)).key(), GRX_MICRO_TNODES_ENUM(9999));
}

TEST(GrxMicroTnodesDag, AddsTheChildrenReservedWithoutMovingThem)
{
    GRX_MICRO_TNODES_DAG graph;
    GRX_MICRO_TNODES_DAG other;
    const GRX_DAG_NODE root = graph.add_node(1);
    graph.add_child(root, 2);
    // One child is there already and the loop adds eight, kinds 3 to 10, which makes the nine
    // asked for.
    graph.reserve_children(root, 9);
    // Read after the reservation, so that a reallocation during the loop would show as a different
    // address.
    const GRX_DAG_NODE::NODE* const* const children = root.node()->m_children.data();
    for (int kind = 3; kind <= 10; ++kind) {
        graph.add_child(root, kind);
    }
    EXPECT_EQ(root.node()->m_children.data(), children);
    EXPECT_EQ(keys_of(root.get_children()).back(), GRX_MICRO_TNODES_ENUM(10));
    // Neither a node of another graph nor a null handle may be reserved for.
    EXPECT_EQ(report_of([&] { graph.reserve_children(other.add_node(1), 2); }).module(), "GRX");
    EXPECT_EQ(report_of([&] { graph.reserve_children(GRX_DAG_NODE(), 2); }).module(), "GRX");
}

TEST(GrxMicroTnodesDag, LinksASharedChildUnderTwoParents)
{
    GRX_MICRO_TNODES_DAG graph;
    const GRX_DAG_NODE left = graph.add_node(1);
    const GRX_DAG_NODE right = graph.add_node(2);
    const GRX_DAG_NODE shared = graph.add_child(left, 3);
    graph.link(right, shared);
    // Both parents must lead to the same node, not to copies with equal kinds.
    EXPECT_EQ(right.get_children().front(), shared);
    EXPECT_EQ(left.get_children().front(), shared);
}

TEST(GrxMicroTnodesDag, RefusesACycleAndForeignOrNullNodes)
{
    GRX_MICRO_TNODES_DAG graph;
    GRX_MICRO_TNODES_DAG other;
    const GRX_DAG_NODE root = graph.add_node(1);
    const GRX_DAG_NODE child = graph.add_child(root, 2);
    const GRX_DAG_NODE foreign = other.add_node(3);

    // The root already leads to the child, so this link would close a cycle; the next is the
    // shortest cycle, a node under itself.
    EXPECT_EQ(report_of([&] { graph.link(child, root); }).module(), "GRX");
    EXPECT_EQ(report_of([&] { graph.link(root, root); }).module(), "GRX");
    EXPECT_EQ(report_of([&] { graph.link(root, foreign); }).module(), "GRX");
    EXPECT_EQ(report_of([&] { graph.add_child(GRX_DAG_NODE(), 4); }).module(), "GRX");
    // A refused link must leave no trace: the root still has just the child added at the start.
    EXPECT_EQ(root.get_children().size(), 1U);
}

TEST(GrxDagNode, NullHandleHoldsNoNodeAndHasNoChildren)
{
    const GRX_DAG_NODE null_node;
    EXPECT_FALSE(null_node);
    EXPECT_TRUE(null_node.get_children().empty());
    // Reading children of a null handle is allowed and gives an empty range, but asking for its
    // key is an error to report.
    const MSG_INTERNAL_ERROR report = report_of([&] { null_node.key(); });
    EXPECT_EQ(report.module(), "GRX");
    EXPECT_EQ(report.file(), "host/grx_dag_node.cpp");
}

TEST(GrxDagNode, BoostRangeAssertionsReachTheHostsHandler)
{
    GRX_MICRO_TNODES_DAG graph;
    const GRX_DAG_NODE leaf = graph.add_node(1);

    // The first element of an empty range.
    const MSG_INTERNAL_ERROR front = report_of([&] { leaf.get_children().front(); });
    // The message is the text of the failed assertion, and HOST, unlike the GRX of the graph's own
    // checks, shows that it came through the assertion handler.
    EXPECT_EQ(front.message(), "!empty()");
    EXPECT_EQ(front.module(), "HOST");

    // An iterator over real records that was never given the conversion to
    // a handle.
    const GRX_DAG_NODE parent = graph.add_node(2);
    graph.add_child(parent, 3);
    const MSG_INTERNAL_ERROR unset = report_of([&] {
        // Built from the underlying iterator alone, so it has a valid position but no function to
        // turn the record into a handle.
        const GRX_DAG_NODE::CHILDREN::iterator iterator(parent.get_children().begin().base());
        // The dereference is what must fail; the cast merely discards its result.
        static_cast<void>(*iterator);
    });
    EXPECT_EQ(unset.message(), "m_impl");
    EXPECT_EQ(unset.module(), "HOST");
}

TEST(MoveToMicroTnode, FollowsOneChildPerKind)
{
    GRX_MICRO_TNODES_DAG graph;
    const GRX_DAG_NODE root = graph.add_node(1);
    // Has a child of kind 8332 too, so a walk that ignored the first step of the path could end at
    // the wrong node.
    const GRX_DAG_NODE decoy = graph.add_child(root, 5);
    const GRX_DAG_NODE first = graph.add_child(root, 8741);
    const GRX_DAG_NODE second = graph.add_child(root, 8741);
    const GRX_DAG_NODE target = graph.add_child(first, 8332);
    graph.add_child(second, 8335);
    graph.add_child(decoy, 8332);

    const auto kind = [](int value) { return GRX_MICRO_TNODES_ENUM(value); };
    EXPECT_EQ(move(root, {kind(8741), kind(8332)}), target);
    // The first child of the kind is taken, even if a later one would lead on.
    EXPECT_FALSE(move(root, {kind(8741), kind(8335)}));
    // The walk yields a null handle, not a report, when a kind is missing, when the path goes on
    // past a leaf, and when it starts from a null handle. An empty path stays at its start.
    EXPECT_FALSE(move(root, {kind(8740)}));
    EXPECT_FALSE(move(root, {kind(8741), kind(8332), kind(1)}));
    EXPECT_FALSE(move(GRX_DAG_NODE(), {kind(8741)}));
    EXPECT_EQ(move(root, {}), root);
}

TEST(GrxMicroTnodesDag, ChecksForACycleThroughSharedNodesOnceEach)
{
    GRX_MICRO_TNODES_DAG graph;
    // Where nodes are shared, the number of paths can grow exponentially with depth, so the search
    // has to remember the nodes it has visited rather than follow each path.
    const pe_kv_test::DAG_LADDER ladder(graph, 64);

    EXPECT_EQ(report_of([&] { graph.link(ladder.m_bottom, ladder.m_top); }).module(), "GRX");
    EXPECT_TRUE(ladder.m_bottom.get_children().empty());
    const GRX_DAG_NODE root = graph.add_node(3);
    // A legal link above the same ladder must be accepted, and in reasonable time as well.
    graph.link(root, ladder.m_top);
    EXPECT_EQ(root.get_children().front(), ladder.m_top);
}

TEST(GrxMicroTnodesDag, ChecksForACycleInADeepGraphWithoutRecursion)
{
    // Deeper than a thread's stack would hold one call per level of.
    GRX_MICRO_TNODES_DAG graph;
    const GRX_DAG_NODE top = graph.add_node(1);
    GRX_DAG_NODE bottom = top;
    // Builds a single chain a million links long, each new node becoming the parent of the next.
    for (int level = 0; level < 1000000; ++level) {
        bottom = graph.add_child(bottom, 2);
    }
    // The cycle would run through the whole chain, so its two ends are as far apart as the graph
    // allows.
    EXPECT_EQ(report_of([&] { graph.link(bottom, top); }).module(), "GRX");
    // A new parent above the chain closes no cycle; a report here would escape and fail the test.
    graph.link(graph.add_node(3), top);
}
