// The graph on which a cycle check that follows every path runs away: a
// ladder of layers of two nodes, each a child of both nodes of the layer
// above, so that 2^layers paths lead from the top to the bottom over 4 edges
// a layer.
#pragma once

#include <cstdint>

#include "host/grx_dag_node.h"
#include "host/grx_micro_tnodes_dag.h"

namespace pe_kv_test {

struct DAG_LADDER
{
    DAG_LADDER(GRX_MICRO_TNODES_DAG& graph, std::int64_t layers)
        : m_top(graph.add_node(1)), m_bottom(m_top)
    {
        GRX_DAG_NODE right = graph.add_node(2);
        for (std::int64_t layer = 0; layer < layers; ++layer) {
            const GRX_DAG_NODE next_left = graph.add_child(m_bottom, 1);
            const GRX_DAG_NODE next_right = graph.add_child(m_bottom, 2);
            graph.link(right, next_left);
            graph.link(right, next_right);
            m_bottom = next_left;
            right = next_right;
        }
    }

    GRX_DAG_NODE m_top;
    GRX_DAG_NODE m_bottom;
};

} // namespace pe_kv_test
