#include "host/host_probe.h"

#include "host/host_call_journal.h"
#include "host/host_fault_injection.h"
#include "host/host_injected_fault.h"

std::atomic<unsigned> HOST_PROBE::s_open{0};

namespace {

// What the probe records and fails on one thread. Trivial, so that it needs
// no construction or destruction per thread.
struct PROBE_STATE
{
    HOST_CALL_JOURNAL* m_journal;
    HOST_FAULT_INJECTION* m_injection;
};

thread_local PROBE_STATE t_probe = {nullptr, nullptr};

} // namespace

HOST_CALL_JOURNAL* HOST_PROBE::open(HOST_CALL_JOURNAL* journal) noexcept
{
    HOST_CALL_JOURNAL* const outer = t_probe.m_journal;
    t_probe.m_journal = journal;
    s_open.fetch_add(1, std::memory_order_relaxed);
    return outer;
}

void HOST_PROBE::close(HOST_CALL_JOURNAL* outer) noexcept
{
    t_probe.m_journal = outer;
    s_open.fetch_sub(1, std::memory_order_relaxed);
}

HOST_FAULT_INJECTION* HOST_PROBE::armed() noexcept
{
    return t_probe.m_injection;
}

void HOST_PROBE::arm(HOST_FAULT_INJECTION* injection) noexcept
{
    t_probe.m_injection = injection;
    s_open.fetch_add(1, std::memory_order_relaxed);
}

void HOST_PROBE::disarm() noexcept
{
    t_probe.m_injection = nullptr;
    s_open.fetch_sub(1, std::memory_order_relaxed);
}

void HOST_PROBE::slow_note(HOST_CALL call) noexcept
{
    if (t_probe.m_journal != nullptr) {
        try {
            t_probe.m_journal->m_calls.push_back(call);
        } catch (...) {
            // A journal that cannot grow misses this call; the service it
            // records must not fail because of it.
        }
    }
}

void HOST_PROBE::slow_enter(HOST_CALL call)
{
    const PROBE_STATE probe = t_probe;
    if (probe.m_journal != nullptr) {
        probe.m_journal->m_calls.push_back(call);
    }
    HOST_FAULT_INJECTION* const injection = probe.m_injection;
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
