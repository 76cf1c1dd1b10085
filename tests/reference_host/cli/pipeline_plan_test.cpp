// The threads and the chunks in flight that a run plans from --jobs, the
// processors and the room under an address-space limit: never a thread per
// job beyond the processors, fewer under a tight limit, and never none.
#include "reference_host/cli/pipeline_plan.h"

#include <cstddef>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace pe_kv_host {
namespace {

constexpr std::size_t MiB = std::size_t(1) << 20;

TEST(PipelinePlan, KeepsThreadsToTheProcessorsAndChunksToTheRoom)
{
    const struct
    {
        unsigned m_jobs;
        unsigned m_processors;
        std::size_t m_free_space;
        unsigned m_threads;
        std::size_t m_chunks;
    } cases[] = {
        // No limit: one thread a job up to the processors, two chunks each.
        {0, 15, 0, 15, 30},
        {1, 15, 0, 1, 2},
        {4, 15, 0, 4, 8},
        {1024, 15, 0, 15, 30},
        {1024, 2, 0, 2, 4},
        // Under a limit, half the room: 8 MiB a thread and 4 MiB a chunk.
        {15, 15, 200 * MiB, 6, 12},
        {1024, 15, 200 * MiB, 6, 12},
        {2, 15, 200 * MiB, 2, 4},
        {15, 15, 40 * MiB, 1, 2},
        // Too little room for even one: still one of each.
        {15, 15, 1, 1, 1},
        {15, 15, 6 * MiB, 1, 1},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(fmt::format("--jobs {}, {} processors, {} bytes free", test.m_jobs,
                                 test.m_processors, test.m_free_space));
        const PIPELINE_PLAN plan = plan_pipeline(test.m_jobs, test.m_processors, test.m_free_space);
        EXPECT_EQ(plan.m_threads, test.m_threads);
        EXPECT_EQ(plan.m_chunks, test.m_chunks);
    }
}

} // namespace
} // namespace pe_kv_host
