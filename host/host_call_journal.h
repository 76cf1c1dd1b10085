#pragma once

#include <vector>

#include "host/host_call.h"
#include "host/host_export.h"

// Records every host call that the thread which opened it makes while it is
// alive, in order; calls on other threads go to their own journals, if any.
// Journals nest on one thread: a journal opened while another is open takes
// over the recording until it closes, and the outer one does not see those
// calls. A journal is a scoped object of its thread: it is read and closed
// there, inner ones first.
//
//     HOST_CALL_JOURNAL journal;
//     element.annotate_power();
//     EXPECT_EQ(journal.calls(), (std::vector<HOST_CALL>{HOST_CALL::PE_ANNOTATE_POWER_IPPWRMOD}));
class HOST_API HOST_CALL_JOURNAL
{
public:
    HOST_CALL_JOURNAL();
    ~HOST_CALL_JOURNAL();
    HOST_CALL_JOURNAL(const HOST_CALL_JOURNAL&) = delete;
    HOST_CALL_JOURNAL& operator=(const HOST_CALL_JOURNAL&) = delete;

    const std::vector<HOST_CALL>& calls() const noexcept { return m_calls; }
    // How many of the recorded calls were `call`.
    std::size_t count(HOST_CALL call) const noexcept;
    void clear() noexcept { m_calls.clear(); }
    // Makes room for `calls` calls, so that recording them allocates nothing:
    // for tests that count or fail allocations while the journal is open.
    void reserve(std::size_t calls) { m_calls.reserve(calls); }

private:
    friend class HOST_PROBE;

    std::vector<HOST_CALL> m_calls;
    HOST_CALL_JOURNAL* m_outer;
};
