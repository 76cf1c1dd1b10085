#pragma once

#include "host/host_export.h"
#include "host/host_fault_mode.h"

// While alive, counts the host calls of the thread that armed it from 1 and
// makes the Nth one throw HOST_INJECTED_FAULT (and, with FROM_N_ON, every one
// after it). A test loops N = 1, 2, ... until an operation completes without
// reaching N, which proves that every host call the operation makes is
// survived. Other threads' calls are neither counted nor failed. Only one
// injection can be armed at a time on a thread; a second one is a host
// internal error (module "HOST"). Like a journal, it is a scoped object of its
// thread.
class HOST_API HOST_FAULT_INJECTION
{
public:
    HOST_FAULT_INJECTION(unsigned long long fail_at, HOST_FAULT_MODE mode);
    ~HOST_FAULT_INJECTION();
    HOST_FAULT_INJECTION(const HOST_FAULT_INJECTION&) = delete;
    HOST_FAULT_INJECTION& operator=(const HOST_FAULT_INJECTION&) = delete;

    // Host calls counted so far, the failed ones included.
    unsigned long long calls() const noexcept { return m_calls; }
    // Whether any call has been made to fail.
    bool fired() const noexcept { return m_fired; }
    // Stops failing calls; counting goes on.
    void disarm() noexcept { m_armed = false; }

private:
    friend class HOST_PROBE;

    unsigned long long m_fail_at;
    HOST_FAULT_MODE m_mode;
    unsigned long long m_calls = 0;
    bool m_fired = false;
    bool m_armed = true;
};
