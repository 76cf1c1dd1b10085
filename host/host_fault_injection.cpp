/*
 * Ties one injection to the object's lifetime: construction registers it in the calling thread's
 * probe state and destruction removes it.
 */
#include "host/host_fault_injection.h"

#include "host/host_probe.h"
#include "host/msg_internal_error.h"

HOST_FAULT_INJECTION::HOST_FAULT_INJECTION(unsigned long long fail_at, HOST_FAULT_MODE mode)
    : m_fail_at(fail_at), m_mode(mode)
{
    // Checked before arming, so the throw leaves the earlier injection in place; this object's
    // destructor then does not run.
    if (HOST_PROBE::armed() != nullptr) {
        MSG_INTERNAL_ERROR::report("only one HOST_FAULT_INJECTION can be armed at a time", "HOST",
                                   __FILE__, __LINE__);
    }
    HOST_PROBE::arm(this);
}

HOST_FAULT_INJECTION::~HOST_FAULT_INJECTION()
{
    HOST_PROBE::disarm();
}
