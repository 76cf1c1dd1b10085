/*
 * Keeps, for each thread, the journal, injection and trace that its host calls go to, and one
 * process-wide count of how many are open. The inline entry points come here only while that count
 * is nonzero, and the slow functions then consult the calling thread's own state, which may be
 * empty. Opening and closing must pair up on the same thread and nest, because closing a journal
 * or a trace restores what its opening displaced.
 */
#include "host/host_probe.h"

#include "host/host_call_journal.h"
#include "host/host_fault_injection.h"
#include "host/host_injected_fault.h"
#include "host/host_request_trace.h"

// Open traces count here too; otherwise request() and answer() would return null while only a
// trace is open.
std::atomic<unsigned> HOST_PROBE::s_open{0};

namespace {

// What the probe records and fails on one thread. Trivial, so that it needs
// no construction or destruction per thread.
struct PROBE_STATE
{
    HOST_CALL_JOURNAL* m_journal;
    HOST_FAULT_INJECTION* m_injection;
    HOST_REQUEST_TRACE* m_trace;
};

thread_local PROBE_STATE t_probe = {nullptr, nullptr, nullptr};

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

void HOST_PROBE::open_trace(HOST_REQUEST_TRACE* trace) noexcept
{
    trace->m_journal = t_probe.m_journal;
    trace->m_injection = t_probe.m_injection;
    // Both pointers are saved in the trace first, because this assignment wipes them from the
    // thread's state.
    t_probe = PROBE_STATE{nullptr, nullptr, trace};
    s_open.fetch_add(1, std::memory_order_relaxed);
}

void HOST_PROBE::close_trace() noexcept
{
    HOST_REQUEST_TRACE* const trace = t_probe.m_trace;
    t_probe = PROBE_STATE{trace->m_journal, trace->m_injection, nullptr};
    s_open.fetch_sub(1, std::memory_order_relaxed);
}

HOST_REQUEST* HOST_PROBE::slow_request() noexcept
{
    HOST_REQUEST_TRACE* const trace = t_probe.m_trace;
    if (trace == nullptr || trace->m_stopped || trace->m_count == 0) {
        return nullptr;
    }
    // m_next is the slot to be written next, so the newest record lies one behind it. Adding KEPT
    // keeps the index from going below zero: with m_next 0, (0 + 8 - 1) % 8 gives 7.
    return &trace
                ->m_ring[(trace->m_next + HOST_REQUEST_TRACE::KEPT - 1) % HOST_REQUEST_TRACE::KEPT];
}

HOST_REQUEST* HOST_PROBE::slow_answer(HOST_CALL call) noexcept
{
    HOST_REQUEST_TRACE* const trace = t_probe.m_trace;
    if (trace == nullptr || trace->m_stopped) {
        return nullptr;
    }
    HOST_REQUEST& slot = trace->m_ring[trace->m_next];
    // Once the ring is full, this slot still holds an older call; the reset clears the members
    // that the new call does not fill.
    slot = HOST_REQUEST();
    slot.m_call = call;
    trace->m_next = (trace->m_next + 1) % HOST_REQUEST_TRACE::KEPT;
    // Not std::min, which would take the constant by reference and export it.
    if (trace->m_count < HOST_REQUEST_TRACE::KEPT) {
        ++trace->m_count;
    }
    return &slot;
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
        // Recorded before the injection is consulted, so a call that is made to fail still appears
        // in the journal. Unlike in slow_note, a failed push_back reaches the caller.
        probe.m_journal->m_calls.push_back(call);
    }
    if (probe.m_trace != nullptr) {
        // What the element read before it failed ends at the report.
        if (call == HOST_CALL::MSG_INTERNAL_ERROR_REPORT) {
            probe.m_trace->m_stopped = true;
        } else {
            slow_answer(call);
        }
    }
    HOST_FAULT_INJECTION* const injection = probe.m_injection;
    if (injection == nullptr) {
        return;
    }
    const unsigned long long ordinal = ++injection->m_calls;
    if (!injection->m_armed) {
        return;
    }
    // With m_fail_at 3, ONCE selects ordinal 3 alone, while FROM_N_ON selects 3, 4, 5 and so on.
    // Ordinals start at 1.
    const bool fails = injection->m_mode == HOST_FAULT_MODE::ONCE ? ordinal == injection->m_fail_at
                                                                  : ordinal >= injection->m_fail_at;
    if (fails) {
        injection->m_fired = true;
        throw HOST_INJECTED_FAULT(call, ordinal);
    }
}
