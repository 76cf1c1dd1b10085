#include "host/grx_micro_tnodes_dag.h"

#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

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
    // The room grows by half again when it runs out: one more slot per child
    // would copy all the children every time, and a port map may have a
    // million.
    std::vector<const NODE*>& children = parent_node.m_children;
    if (children.size() == children.capacity()) {
        children.reserve(children.size() + std::max<std::size_t>(children.size() / 2, 1));
    }
    m_nodes.push_back(NODE{key, {}});
    children.push_back(&m_nodes.back());
    return GRX_DAG_NODE(this, &m_nodes.back());
}

GRX_DAG_NODE GRX_MICRO_TNODES_DAG::add_child(GRX_DAG_NODE parent, std::int32_t key)
{
    return add_child(parent, GRX_MICRO_TNODES_ENUM(key));
}

namespace {

// Whether `target` is `from` or below it. Every node is looked at once at the
// most, however many paths lead to it: a DAG with much sharing has
// exponentially many. The walk keeps its own stack, so that a deep graph does
// not exhaust the thread's.
bool reaches(const GRX_MICRO_TNODES_DAG::NODE& from, const GRX_MICRO_TNODES_DAG::NODE* target)
{
    using NODE = GRX_MICRO_TNODES_DAG::NODE;
    if (&from == target) {
        return true;
    }
    // The graph has no cycle, so no walk leads back to `from`. Linking a leaf,
    // the common case, allocates nothing.
    std::unordered_set<const NODE*> seen;
    std::vector<const NODE*> pending;
    for (const NODE* node = &from;;) {
        for (const NODE* const child : node->m_children) {
            if (child == target) {
                return true;
            }
            if (seen.insert(child).second) {
                pending.push_back(child);
            }
        }
        if (pending.empty()) {
            return false;
        }
        node = pending.back();
        pending.pop_back();
    }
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

void GRX_MICRO_TNODES_DAG::reserve_children(GRX_DAG_NODE node, std::size_t count)
{
    own_node(node, "reserve_children").m_children.reserve(count);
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
