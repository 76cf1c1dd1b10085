#pragma once

#include <atomic>

#include "host/host_call.h"
#include "host/host_export.h"

class HOST_CALL_JOURNAL;
class HOST_FAULT_INJECTION;
class HOST_REQUEST_TRACE;
struct HOST_REQUEST;

// The instrumentation point of the stand-in host. Every host service calls
// HOST_PROBE::enter first. What it records and fails belongs to the calling
// thread: a journal sees the calls of the thread that opened it, an injection
// counts and fails the calls of the thread that armed it, and other threads
// run untouched. While no thread has a journal open or a fault armed, enter
// is a single load of one word.
class HOST_API HOST_PROBE
{
public:
    // Records the call in the thread's open journal, then throws
    // HOST_INJECTED_FAULT if the thread's armed injection selects it.
    // Declared inline here, not only where defined, so that an unoptimised
    // build's copy stays out of the library's exports like every inline
    // member's.
    static inline void enter(HOST_CALL call);
    // For services that must not fail (destructors): records the call in the
    // thread's open journal but is never made to throw, and is not counted by
    // an armed injection.
    static inline void note(HOST_CALL call) noexcept;
    // The record of the call just entered, for the service to say what it
    // was asked and what it answers, while the thread has a trace open
    // (HOST_REQUEST_TRACE); null otherwise.
    static inline HOST_REQUEST* request() noexcept;
    // For a service that makes host calls of its own before it answers: a
    // record of `call` after them, so that its answer is the last thing
    // that a trace saw the element get. Not recorded in a journal, nor
    // counted by an injection: the call was entered already.
    static inline HOST_REQUEST* answer(HOST_CALL call) noexcept;

private:
    friend class HOST_CALL_JOURNAL;
    friend class HOST_FAULT_INJECTION;
    friend class HOST_REQUEST_TRACE;

    static void slow_enter(HOST_CALL call);
    static void slow_note(HOST_CALL call) noexcept;
    static HOST_REQUEST* slow_request() noexcept;
    static HOST_REQUEST* slow_answer(HOST_CALL call) noexcept;
    static void open_trace(HOST_REQUEST_TRACE* trace) noexcept;
    static void close_trace() noexcept;

    // Makes `journal` the calling thread's open journal and returns the one
    // it takes over from, which close gives back.
    static HOST_CALL_JOURNAL* open(HOST_CALL_JOURNAL* journal) noexcept;
    static void close(HOST_CALL_JOURNAL* outer) noexcept;
    // The injection armed on the calling thread, or null.
    static HOST_FAULT_INJECTION* armed() noexcept;
    static void arm(HOST_FAULT_INJECTION* injection) noexcept;
    static void disarm() noexcept;

    // How many journals and injections are open on all threads together.
    static std::atomic<unsigned> s_open;
};

inline void HOST_PROBE::enter(HOST_CALL call)
{
    // Relaxed: a thread sees its own journal and injection in its own order,
    // and the others' only make it look at its own state for nothing.
    if (s_open.load(std::memory_order_relaxed) != 0) {
        slow_enter(call);
    }
}

inline HOST_REQUEST* HOST_PROBE::request() noexcept
{
    return s_open.load(std::memory_order_relaxed) != 0 ? slow_request() : nullptr;
}

inline HOST_REQUEST* HOST_PROBE::answer(HOST_CALL call) noexcept
{
    return s_open.load(std::memory_order_relaxed) != 0 ? slow_answer(call) : nullptr;
}

inline void HOST_PROBE::note(HOST_CALL call) noexcept
{
    if (s_open.load(std::memory_order_relaxed) != 0) {
        slow_note(call);
    }
}
