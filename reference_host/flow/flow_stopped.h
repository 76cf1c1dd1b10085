#pragma once

#include <stdexcept>
#include <string>

#include "reference_host/design/element_class.h"
#include "reference_host/flow/element_record.h"

namespace pe_kv_host {

// The flow stopped at the first internal error, as the engine does. The
// element's record holds the error and the debug messages before it.
class FLOW_STOPPED : public std::runtime_error
{
public:
    FLOW_STOPPED(ELEMENT_RECORD element, std::string block, ELEMENT_CLASS element_class);

    const ELEMENT_RECORD& element() const noexcept { return m_element; }
    // The instance of the element's block, and its class.
    const std::string& block() const noexcept { return m_block; }
    ELEMENT_CLASS element_class() const noexcept { return m_class; }

private:
    ELEMENT_RECORD m_element;
    std::string m_block;
    ELEMENT_CLASS m_class;
};

} // namespace pe_kv_host
