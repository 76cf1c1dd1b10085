/*
 * Reads a node's kind and children through its handle, and notes the outcome in the HOST_REQUEST
 * that HOST_PROBE supplies, if any.
 */
#include "host/grx_dag_node.h"

#include "host/host_probe.h"
#include "host/host_request.h"
#include "host/msg_internal_error.h"

namespace {

// Has static lifetime because the range that get_children returns keeps iterators into the vector
// it was given; a local empty one would leave them dangling.
const std::vector<const GRX_MICRO_TNODES_DAG::NODE*> NO_CHILDREN;

} // namespace

GRX_MICRO_TNODES_ENUM GRX_DAG_NODE::key() const
{
    HOST_PROBE::enter(HOST_CALL::GRX_DAG_NODE_KEY);
    // Filled in before the null check, so a failing call is recorded too, with m_found false and
    // key 0.
    if (HOST_REQUEST* const request = HOST_PROBE::request()) {
        request->m_node = *this;
        request->m_found = m_node != nullptr;
        request->m_key = m_node != nullptr ? m_node->m_key : 0;
    }
    if (m_node == nullptr) {
        MSG_INTERNAL_ERROR::report("GRX_DAG_NODE::key: the handle holds no node", "GRX", __FILE__,
                                   __LINE__);
    }
    return m_node->m_key;
}

GRX_DAG_NODE::CHILDREN GRX_DAG_NODE::get_children() const
{
    HOST_PROBE::enter(HOST_CALL::GRX_DAG_NODE_GET_CHILDREN);
    if (HOST_REQUEST* const request = HOST_PROBE::request()) {
        request->m_node = *this;
        request->m_found = m_node != nullptr;
    }
    const std::vector<const NODE*>& records = m_node != nullptr ? m_node->m_children : NO_CHILDREN;
    return CHILDREN(MAKE_HANDLE(m_graph), records);
}
