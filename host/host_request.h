#pragma once

#include <cstdint>
#include <string>

#include "host/grx_dag_node.h"
#include "host/host_call.h"

class PE_BASE;

// One host call that an element made, with what it asked for and what it
// got, as far as the call takes an input of the element: the node of a
// graph look-up, the kind or name of an attribute, the key of a map, the
// text of a frequency. Members that the call does not take keep their
// initial values.
struct HOST_REQUEST
{
    HOST_CALL m_call = HOST_CALL::PE_CONSTRUCTOR;
    // The element asked (an attribute, the base report export), and the
    // element of the chain to its root that held the attribute's value.
    const PE_BASE* m_element = nullptr;
    const PE_BASE* m_holder = nullptr;
    // The node looked at or looked up from; the node that a look-up found.
    GRX_DAG_NODE m_node;
    GRX_DAG_NODE m_found_node;
    // The map looked in (KMB_HASH_LITE::find), by address.
    const void* m_map = nullptr;
    // The kind asked for: an attribute's kind, a map's key when it is an
    // integer or a kind, the last kind of a look-up's path.
    std::int64_t m_key = 0;
    // The attribute's name, or the frequency text.
    std::string m_text;
    // The attribute's value.
    std::string m_answer;
    // Whether the call found what it was asked for: the attribute set, the
    // key in the map, the node; the result of the base report export.
    bool m_found = false;
};
