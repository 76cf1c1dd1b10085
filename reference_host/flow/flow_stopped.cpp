#include "reference_host/flow/flow_stopped.h"

#include <utility>

namespace pe_kv_host {

FLOW_STOPPED::FLOW_STOPPED(ELEMENT_RESULT element)
    : std::runtime_error("internal error"), m_element(std::move(element))
{}

} // namespace pe_kv_host
