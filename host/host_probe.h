#pragma once

#include "host/host_call.h"
#include "host/host_export.h"

class HOST_CALL_JOURNAL;
class HOST_FAULT_INJECTION;

// The process-wide instrumentation point of the stand-in host. Every host
// service calls HOST_PROBE::enter first; when no journal is open and no fault
// is armed this is a single test of one word. The probe is not thread-safe:
// like the engine, the stand-in is driven from one thread.
class HOST_API HOST_PROBE
{
public:
    // Records the call in the open journal, then throws HOST_INJECTED_FAULT if
    // an armed injection selects it.
    static void enter(HOST_CALL call);
    // For services that must not fail (destructors): records the call in the
    // open journal but is never made to throw, and is not counted by an
    // armed injection.
    static void note(HOST_CALL call) noexcept;

private:
    friend class HOST_CALL_JOURNAL;
    friend class HOST_FAULT_INJECTION;

    static void slow_enter(HOST_CALL call);
    static void slow_note(HOST_CALL call) noexcept;
    static void update_active() noexcept;

    static HOST_CALL_JOURNAL* s_journal;
    static HOST_FAULT_INJECTION* s_injection;
    static bool s_active;
};

inline void HOST_PROBE::enter(HOST_CALL call)
{
    if (s_active) {
        slow_enter(call);
    }
}

inline void HOST_PROBE::note(HOST_CALL call) noexcept
{
    if (s_active) {
        slow_note(call);
    }
}
