/*
 * Builds the exception: what() is the fixed text "internal error", while the details travel in the
 * moved-in members.
 */
#include "reference_host/flow/flow_stopped.h"

#include <utility>

namespace pe_kv_host {

FLOW_STOPPED::FLOW_STOPPED(ELEMENT_RECORD element, std::string block, ELEMENT_CLASS element_class)
    : std::runtime_error("internal error"), m_element(std::move(element)),
      m_block(std::move(block)), m_class(element_class)
{}

} // namespace pe_kv_host
