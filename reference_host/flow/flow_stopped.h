#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "reference_host/flow/run_result.h"

namespace pe_kv_host {

// The flow stopped at the first internal error, as the engine does. The
// element's result holds the error and the debug messages before it.
class FLOW_STOPPED : public std::runtime_error
{
public:
    explicit FLOW_STOPPED(ELEMENT_RESULT element);

    const ELEMENT_RESULT& element() const noexcept { return m_element; }

private:
    ELEMENT_RESULT m_element;
};

} // namespace pe_kv_host
