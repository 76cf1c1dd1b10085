#pragma once

#include <vector>

#include "host/host_boost_assert.h"

#include <boost/range/adaptor/transformed.hpp>

#include "host/grx_micro_tnodes_dag.h"
#include "host/grx_micro_tnodes_enum.h"
#include "host/host_export.h"

// A handle to one micro-node of a GRX_MICRO_TNODES_DAG: two machine words, the
// graph and the node, copied and passed by value. A default-constructed
// handle, or one whose node part is null, holds no node and tests false.
class HOST_API GRX_DAG_NODE
{
public:
    using NODE = GRX_MICRO_TNODES_DAG::NODE;

    // Turns a child record into a handle. It has a constructor of its own, so
    // the Boost range adaptor keeps it in an optional and asserts that an
    // iterator which it dereferences was made with one.
    class MAKE_HANDLE
    {
    public:
        explicit MAKE_HANDLE(const GRX_MICRO_TNODES_DAG* graph) noexcept : m_graph(graph) {}
        GRX_DAG_NODE operator()(const NODE* node) const noexcept
        {
            return GRX_DAG_NODE(m_graph, node);
        }

    private:
        const GRX_MICRO_TNODES_DAG* m_graph;
    };

    // The children of a node: a random-access Boost range of handles, with
    // size(), empty() and front(), in the order in which they were added.
    using CHILDREN =
        boost::range_detail::transformed_range<MAKE_HANDLE, const std::vector<const NODE*>>;

    GRX_DAG_NODE() noexcept = default;
    GRX_DAG_NODE(const GRX_MICRO_TNODES_DAG* graph, const NODE* node)
    noexcept : m_graph(graph), m_node(node)
    {}

    explicit operator bool() const noexcept { return m_node != nullptr; }
    bool operator==(const GRX_DAG_NODE& other) const noexcept
    {
        return m_graph == other.m_graph && m_node == other.m_node;
    }
    bool operator!=(const GRX_DAG_NODE& other) const noexcept { return !(*this == other); }

    // The node's kind. Asking a null handle for its key is a host internal
    // error (module "GRX").
    GRX_MICRO_TNODES_ENUM key() const;
    // The node's children, in order. A null handle has none: its range is
    // empty.
    CHILDREN get_children() const;

    const GRX_MICRO_TNODES_DAG* graph() const noexcept { return m_graph; }
    const NODE* node() const noexcept { return m_node; }

private:
    const GRX_MICRO_TNODES_DAG* m_graph = nullptr;
    const NODE* m_node = nullptr;
};
