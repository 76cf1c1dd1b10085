#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "host/grx_micro_tnodes_enum.h"
#include "host/host_export.h"

class GRX_DAG_NODE;

// A graph of micro-nodes, built node by node. Every node has a kind (its key)
// and an ordered list of children; a node may be the child of several
// parents, so the graph is a DAG. The graph owns its nodes: handles to them
// stay valid as long as the graph lives. Adding a node never moves the others.
// One thread at a time builds a graph; while nobody adds to it, any number of
// threads may read it at once (keys, children, PE::move_to_micro_tnode).
// Graphs share nothing with each other.
//
//     GRX_MICRO_TNODES_DAG graph;
//     const GRX_DAG_NODE block = graph.add_node(GRX_MICRO_TNODES_Z1545A);
//     const GRX_DAG_NODE sub_block = graph.add_child(block, 8332);
//     const GRX_DAG_NODE port_map = graph.add_child(graph.add_child(sub_block, 8741), 8332);
class HOST_API GRX_MICRO_TNODES_DAG
{
public:
    // One node record. Its children are records of the same graph, in the
    // order in which they were added.
    struct NODE
    {
        GRX_MICRO_TNODES_ENUM m_key;
        std::vector<const NODE*> m_children;
    };

    GRX_MICRO_TNODES_DAG() = default;
    GRX_MICRO_TNODES_DAG(const GRX_MICRO_TNODES_DAG&) = delete;
    GRX_MICRO_TNODES_DAG& operator=(const GRX_MICRO_TNODES_DAG&) = delete;

    // A new node with no parent and no children.
    GRX_DAG_NODE add_node(GRX_MICRO_TNODES_ENUM key);
    GRX_DAG_NODE add_node(std::int32_t key);
    // A new node, appended as the last child of `parent`.
    GRX_DAG_NODE add_child(GRX_DAG_NODE parent, GRX_MICRO_TNODES_ENUM key);
    GRX_DAG_NODE add_child(GRX_DAG_NODE parent, std::int32_t key);
    // Appends the existing node `child` as the last child of `parent` as well.
    // Both must be nodes of this graph, and `child` must not reach `parent`,
    // which would close a cycle; a violation is a host internal error (module
    // "GRX"). The check looks at each node below `child` once, however many
    // paths lead to it.
    void link(GRX_DAG_NODE parent, GRX_DAG_NODE child);
    // Makes room for `count` children of `node` in all, so that adding them
    // allocates at most once: a builder that knows how many children a node
    // will have says so before adding them. A node of another graph, or
    // none, is a host internal error (module "GRX").
    void reserve_children(GRX_DAG_NODE node, std::size_t count);

    // The number of nodes created so far.
    std::size_t size() const noexcept { return m_nodes.size(); }

private:
    NODE& own_node(GRX_DAG_NODE node, const char* operation);

    std::deque<NODE> m_nodes;
};

#include "host/grx_dag_node.h"
