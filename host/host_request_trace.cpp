/*
 * Keeps a trace open for the object's scope and copies its ring out in call order.
 */
#include "host/host_request_trace.h"

#include "host/host_probe.h"

HOST_REQUEST_TRACE::HOST_REQUEST_TRACE()
{
    HOST_PROBE::open_trace(this);
}

HOST_REQUEST_TRACE::~HOST_REQUEST_TRACE()
{
    HOST_PROBE::close_trace();
}

std::vector<HOST_REQUEST> HOST_REQUEST_TRACE::requests() const
{
    std::vector<HOST_REQUEST> requests;
    requests.reserve(m_count);
    // Index of the oldest kept record: after 10 calls m_next is 2 and m_count 8, giving 2; after 3
    // calls it is 0.
    const std::size_t first = (m_next + KEPT - m_count) % KEPT;
    for (std::size_t index = 0; index < m_count; ++index) {
        requests.push_back(m_ring[(first + index) % KEPT]);
    }
    return requests;
}
