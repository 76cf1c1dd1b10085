#pragma once

#include <stdexcept>

#include "host/host_call.h"
#include "host/host_export.h"

// Thrown by a host service that HOST_FAULT_INJECTION made fail. It stands for
// any exception that the engine's own code may raise (out of memory, an I/O
// error below it), so it derives from std::runtime_error and nothing more.
class HOST_API HOST_INJECTED_FAULT : public std::runtime_error
{
public:
    HOST_INJECTED_FAULT(HOST_CALL call, unsigned long long ordinal);

    HOST_CALL call() const noexcept { return m_call; }
    // The failed call's position among the calls counted since arming, from 1.
    unsigned long long ordinal() const noexcept { return m_ordinal; }

private:
    HOST_CALL m_call;
    unsigned long long m_ordinal;
};
