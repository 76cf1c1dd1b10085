/*
 * Composes the exception's text from the call's name and ordinal, ending for example in "(host
 * call 3)".
 */
#include "host/host_injected_fault.h"

#include <string>

HOST_INJECTED_FAULT::HOST_INJECTED_FAULT(HOST_CALL call, unsigned long long ordinal)
    : std::runtime_error(std::string("injected fault in ") + host_call_name(call) + " (host call " +
                         std::to_string(ordinal) + ")"),
      m_call(call), m_ordinal(ordinal)
{}
