#include "host/host_probe.h"

#include "host/host_call_journal.h"
#include "host/host_fault_injection.h"
#include "host/host_injected_fault.h"

HOST_CALL_JOURNAL* HOST_PROBE::s_journal = nullptr;
HOST_FAULT_INJECTION* HOST_PROBE::s_injection = nullptr;
bool HOST_PROBE::s_active = false;

void HOST_PROBE::update_active() noexcept
{
    s_active = s_journal != nullptr || s_injection != nullptr;
}

void HOST_PROBE::slow_note(HOST_CALL call) noexcept
{
    if (s_journal != nullptr) {
        try {
            s_journal->m_calls.push_back(call);
        } catch (...) {
            // A journal that cannot grow misses this call; the service it
            // records must not fail because of it.
        }
    }
}

void HOST_PROBE::slow_enter(HOST_CALL call)
{
    if (s_journal != nullptr) {
        s_journal->m_calls.push_back(call);
    }
    HOST_FAULT_INJECTION* const injection = s_injection;
    if (injection == nullptr) {
        return;
    }
    const unsigned long long ordinal = ++injection->m_calls;
    if (!injection->m_armed) {
        return;
    }
    const bool fails = injection->m_mode == HOST_FAULT_MODE::ONCE ? ordinal == injection->m_fail_at
                                                                  : ordinal >= injection->m_fail_at;
    if (fails) {
        injection->m_fired = true;
        throw HOST_INJECTED_FAULT(call, ordinal);
    }
}
