#include "reference_host/cli/pipeline_plan.h"

#include <algorithm>
#include <cstdio>
#include <thread>

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace pe_kv_host {

namespace {

// What a thread of the pipeline takes of the address space: its stack and
// its allocator's and parser's room.
constexpr std::size_t THREAD_SPACE = std::size_t(8) << 20;
// What a chunk in flight takes: its text, its design, its records and its
// report text, with room to spare.
constexpr std::size_t CHUNK_SPACE = std::size_t(4) << 20;

} // namespace

unsigned processors_available() noexcept
{
    cpu_set_t processors;
    CPU_ZERO(&processors);
    if (sched_getaffinity(0, sizeof processors, &processors) == 0) {
        const int count = CPU_COUNT(&processors);
        if (count > 0) {
            return static_cast<unsigned>(count);
        }
    }
    const unsigned count = std::thread::hardware_concurrency();
    return count > 0 ? count : 1;
}

PIPELINE_PLAN plan_pipeline(unsigned jobs, unsigned processors, std::size_t free_space)
{
    PIPELINE_PLAN plan;
    plan.m_threads = std::max(1u, jobs == 0 ? processors : std::min(jobs, processors));
    plan.m_chunks = 2 * std::size_t(plan.m_threads);
    if (free_space != 0) {
        // Half the room for the pipeline; the rest is the report's, the
        // model's and the libraries'.
        const std::size_t budget = free_space / 2;
        const std::size_t threads = budget / (THREAD_SPACE + 2 * CHUNK_SPACE);
        plan.m_threads = static_cast<unsigned>(std::clamp<std::size_t>(threads, 1, plan.m_threads));
        const std::size_t chunks =
            (budget - std::min(budget, plan.m_threads * THREAD_SPACE)) / CHUNK_SPACE;
        plan.m_chunks = std::clamp<std::size_t>(chunks, 1, 2 * std::size_t(plan.m_threads));
    }
    return plan;
}

std::size_t free_address_space() noexcept
{
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return 0;
    }
    const std::size_t limit_bytes = static_cast<std::size_t>(limit.rlim_cur);
    // The first number of the process's own statm: its address space now, in
    // pages. When it cannot be read (a limit tight enough that opening it
    // fails), the limit itself is the room, which still plans fewer threads
    // than no limit would.
    std::FILE* const statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr) {
        return limit_bytes;
    }
    unsigned long pages = 0;
    const bool read = std::fscanf(statm, "%lu", &pages) == 1;
    std::fclose(statm);
    if (!read) {
        return limit_bytes;
    }
    const std::size_t used = pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return limit_bytes > used ? limit_bytes - used : 1;
}

} // namespace pe_kv_host
