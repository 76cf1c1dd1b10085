// The floors are only a fair measure if they make the element's host calls,
// no more and no fewer, and have its effects: for every benchmarked case, an
// element and its floor on twin fixtures must leave the same journal and the
// same state behind.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bench/pe_kv_bench_case.h"
#include "bench/pe_kv_bench_fixture.h"
#include "host/host_call_journal.h"

namespace {

std::vector<std::string> call_names(const std::vector<HOST_CALL>& calls)
{
    std::vector<std::string> names;
    for (const HOST_CALL call : calls) {
        names.emplace_back(host_call_name(call));
    }
    return names;
}

class FloorTest : public testing::TestWithParam<PE_KV_BENCH_CASE>
{};

} // namespace

TEST_P(FloorTest, MakesTheElementsHostCallsInOrderWithItsEffects)
{
    PE_KV_BENCH_FIXTURE element_fixture(GetParam());
    PE_KV_BENCH_FIXTURE floor_fixture(GetParam());
    // The second run finds the caller's entries in place and the recorded
    // calls of the first.
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        std::vector<HOST_CALL> element_calls;
        {
            HOST_CALL_JOURNAL journal;
            element_fixture.run_element();
            element_calls = journal.calls();
        }
        std::vector<HOST_CALL> floor_calls;
        {
            HOST_CALL_JOURNAL journal;
            floor_fixture.run_floor();
            floor_calls = journal.calls();
        }
        ASSERT_FALSE(element_calls.empty());
        EXPECT_EQ(call_names(floor_calls), call_names(element_calls));

        const PE& element = element_fixture.element();
        const PE& floor = floor_fixture.element();
        EXPECT_EQ(floor.get_category(), element.get_category());
        EXPECT_EQ(floor.get_model_group(), element.get_model_group());
        EXPECT_EQ(floor.get_ippwrmod_calls(), element.get_ippwrmod_calls());
        EXPECT_TRUE(floor.get_toggle_rates() == element.get_toggle_rates());
        EXPECT_EQ(floor.get_base_vexo_calls(), element.get_base_vexo_calls());
        EXPECT_EQ(floor_fixture.power(), element_fixture.power());
        EXPECT_EQ(floor_fixture.vexo_result(), element_fixture.vexo_result());
        EXPECT_EQ(floor_fixture.report_info(), element_fixture.report_info());
        EXPECT_TRUE(floor_fixture.values() == element_fixture.values());
    }
}

INSTANTIATE_TEST_SUITE_P(BenchmarkedCases, FloorTest, testing::ValuesIn(pe_kv_bench_cases()),
                         [](const auto& info) { return info.param.identifier(); });
