#pragma once

#include <cstddef>

namespace pe_kv_host {

// How many threads run a design's pipeline, and how many chunks it holds at
// once.
struct PIPELINE_PLAN
{
    unsigned m_threads = 1;
    std::size_t m_chunks = 1;
};

// The processors that this process may run on.
unsigned processors_available() noexcept;

// The plan for `jobs` threads (0: one per processor): no more threads than
// processors, since a thread more only costs memory, twice as many chunks as
// threads, so that each has the next chunk waiting while the earliest is
// taken in order, and both fewer where the address space is limited, so
// that a tight limit slows the run rather than failing it. `free_space`:
// the room left under the limit, none when there is no limit.
PIPELINE_PLAN plan_pipeline(unsigned jobs, unsigned processors, std::size_t free_space);

// The room left in this process's address space under its limit, the limit
// itself when what the process takes cannot be told; 0 when it has no limit.
std::size_t free_address_space() noexcept;

} // namespace pe_kv_host
