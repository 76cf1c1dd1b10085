#pragma once

#include <mutex>
#include <optional>

#include "reference_host/flow/flow_stopped.h"
#include "reference_host/flow/operation.h"

namespace pe_kv_host {

// The first internal error of a design run in parts, in the engine's order:
// an error in an earlier operation comes first wherever it is in the design,
// and of two in one operation the one of the earlier element. A part that
// stops hands its error here; before each operation, a part asks whether
// its elements could still meet an earlier one, so that the parts after a
// stop do no more than the engine, which would never have reached them.
// Safe for parts run on several threads at once.
class EARLIEST_STOP
{
public:
    // Keeps `stopped` if it comes before the error kept so far.
    void keep_if_earlier(FLOW_STOPPED stopped);
    // Stops every part before its next operation: the run is given up.
    void cancel() noexcept;

    // Whether `operation`, run on elements from `first_id` on, could still
    // meet an internal error that comes first.
    bool could_meet_earlier(OPERATION operation, int first_id) const;
    bool stopped() const;
    // The earliest error handed here, if any; the run is over.
    std::optional<FLOW_STOPPED> earliest();

private:
    mutable std::mutex m_mutex;
    std::optional<FLOW_STOPPED> m_earliest;
    bool m_cancelled = false;
};

} // namespace pe_kv_host
