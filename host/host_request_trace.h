#pragma once

#include <cstddef>
#include <vector>

#include "host/host_export.h"
#include "host/host_request.h"

class HOST_CALL_JOURNAL;
class HOST_FAULT_INJECTION;

// Records the last host calls that the thread which opened it makes while
// it is alive, each with what it asked for (HOST_REQUEST), up to the first
// internal error that the host is asked to report: what an element read
// just before it failed. Calls of other threads are not seen. A trace is a
// scoped object of its thread, like HOST_CALL_JOURNAL, and one trace is open
// on a thread at a time. It is meant for a second run of a failed element,
// apart from the run that the thread's tools watch: while it is open, the
// thread's journal records nothing and its armed injection neither counts
// nor fails a call.
//
//     HOST_REQUEST_TRACE trace;
//     try { element.annotate_toggle_rate(); } catch (const MSG_INTERNAL_ERROR&) {}
//     trace.requests().back();  // the frequency text that was refused
class HOST_API HOST_REQUEST_TRACE
{
public:
    // How many of the last calls a trace keeps.
    static constexpr std::size_t KEPT = 8;

    HOST_REQUEST_TRACE();
    ~HOST_REQUEST_TRACE();
    HOST_REQUEST_TRACE(const HOST_REQUEST_TRACE&) = delete;
    HOST_REQUEST_TRACE& operator=(const HOST_REQUEST_TRACE&) = delete;

    // The last calls, the earliest first, before the internal error if one
    // was reported (the report itself is not among them).
    std::vector<HOST_REQUEST> requests() const;
    // Whether an internal error was reported while the trace was open.
    bool stopped() const noexcept { return m_stopped; }

private:
    friend class HOST_PROBE;

    // The calls, KEPT of them in a ring from m_next on.
    HOST_REQUEST m_ring[KEPT];
    std::size_t m_count = 0;
    std::size_t m_next = 0;
    bool m_stopped = false;
    // The thread's journal and injection, set aside while the trace is open.
    HOST_CALL_JOURNAL* m_journal = nullptr;
    HOST_FAULT_INJECTION* m_injection = nullptr;
};
