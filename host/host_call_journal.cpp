/*
 * Gives a journal the recording for its scope: open yields the outer journal, which the destructor
 * passes to close.
 */
#include "host/host_call_journal.h"

#include <algorithm>

#include "host/host_probe.h"

HOST_CALL_JOURNAL::HOST_CALL_JOURNAL() : m_outer(HOST_PROBE::open(this)) {}

HOST_CALL_JOURNAL::~HOST_CALL_JOURNAL()
{
    HOST_PROBE::close(m_outer);
}

std::size_t HOST_CALL_JOURNAL::count(HOST_CALL call) const noexcept
{
    return static_cast<std::size_t>(std::count(m_calls.begin(), m_calls.end(), call));
}
