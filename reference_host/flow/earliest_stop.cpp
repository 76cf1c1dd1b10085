/*
 * Holds the first error so far, ordered by operation and then by element id, behind one mutex that
 * each public method takes. Cancelling is kept apart from the error: it makes could_meet_earlier()
 * false but leaves stopped() as it was.
 */
#include "reference_host/flow/earliest_stop.h"

#include <utility>

namespace pe_kv_host {

namespace {

// Needs a stop whose element has m_internal_error set.
OPERATION operation_of(const FLOW_STOPPED& stopped) noexcept
{
    return stopped.element().m_internal_error->m_operation;
}

} // namespace

void EARLIEST_STOP::keep_if_earlier(FLOW_STOPPED stopped)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_earliest || operation_of(stopped) < operation_of(*m_earliest) ||
        (operation_of(stopped) == operation_of(*m_earliest) &&
         stopped.element().m_id < m_earliest->element().m_id)) {
        m_earliest = std::move(stopped);
    }
}

void EARLIEST_STOP::cancel() noexcept
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_cancelled = true;
}

bool EARLIEST_STOP::could_meet_earlier(OPERATION operation, int first_id) const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_cancelled) {
        return false;
    }
    if (!m_earliest) {
        return true;
    }
    // With an error kept for element 40, a part that starts at id 30 may still run that operation;
    // one that starts at 40 may not.
    const OPERATION stopped_in = operation_of(*m_earliest);
    return operation < stopped_in ||
           (operation == stopped_in && first_id < m_earliest->element().m_id);
}

bool EARLIEST_STOP::stopped() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_earliest.has_value();
}

std::optional<FLOW_STOPPED> EARLIEST_STOP::earliest()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    std::optional<FLOW_STOPPED> earliest = std::move(m_earliest);
    // A moved-from optional still has a value, so without the reset stopped() would stay true.
    m_earliest.reset();
    return earliest;
}

} // namespace pe_kv_host
