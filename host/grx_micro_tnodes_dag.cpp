#include "host/grx_micro_tnodes_dag.h"

#include <string>

#include "host/msg_internal_error.h"

GRX_DAG_NODE GRX_MICRO_TNODES_DAG::add_node(GRX_MICRO_TNODES_ENUM key)
{
    m_nodes.push_back(NODE{key, {}});
    return GRX_DAG_NODE(this, &m_nodes.back());
}

GRX_DAG_NODE GRX_MICRO_TNODES_DAG::add_node(std::int32_t key)
{
    return add_node(GRX_MICRO_TNODES_ENUM(key));
}

GRX_DAG_NODE GRX_MICRO_TNODES_DAG::add_child(GRX_DAG_NODE parent, GRX_MICRO_TNODES_ENUM key)
{
    NODE& parent_node = own_node(parent, "add_child");
    // Make room in the parent first, so that a failure leaves no orphan node.
    parent_node.m_children.reserve(parent_node.m_children.size() + 1);
    m_nodes.push_back(NODE{key, {}});
    parent_node.m_children.push_back(&m_nodes.back());
    return GRX_DAG_NODE(this, &m_nodes.back());
}

GRX_DAG_NODE GRX_MICRO_TNODES_DAG::add_child(GRX_DAG_NODE parent, std::int32_t key)
{
    return add_child(parent, GRX_MICRO_TNODES_ENUM(key));
}

namespace {

bool reaches(const GRX_MICRO_TNODES_DAG::NODE& from, const GRX_MICRO_TNODES_DAG::NODE* target)
{
    if (&from == target) {
        return true;
    }
    for (const GRX_MICRO_TNODES_DAG::NODE* child : from.m_children) {
        if (reaches(*child, target)) {
            return true;
        }
    }
    return false;
}

} // namespace

void GRX_MICRO_TNODES_DAG::link(GRX_DAG_NODE parent, GRX_DAG_NODE child)
{
    NODE& parent_node = own_node(parent, "link");
    const NODE& child_node = own_node(child, "link");
    if (reaches(child_node, &parent_node)) {
        MSG_INTERNAL_ERROR::report("GRX_MICRO_TNODES_DAG::link: the child reaches the parent",
                                   "GRX", __FILE__, __LINE__);
    }
    parent_node.m_children.push_back(&child_node);
}

GRX_MICRO_TNODES_DAG::NODE& GRX_MICRO_TNODES_DAG::own_node(GRX_DAG_NODE node, const char* operation)
{
    if (!node || node.graph() != this) {
        const std::string message = std::string("GRX_MICRO_TNODES_DAG::") + operation +
                                    ": the node is not a node of this graph";
        MSG_INTERNAL_ERROR::report(message.c_str(), "GRX", __FILE__, __LINE__);
    }
    // The graph hands out handles to const records; it alone may change them.
    return const_cast<NODE&>(*node.node());
}
