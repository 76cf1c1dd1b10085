// The engine runs these operations for every element of a design, so on their
// success paths they must not allocate on their own. What the host services
// that they call allocate (strings returned by value, recorded calls) is the
// host's: an element is held to its floor, which makes the same host calls
// with the same effects, on a twin fixture.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bench/pe_kv_bench_case.h"
#include "bench/pe_kv_bench_fixture.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/element_test_support.h"

using namespace pe_kv_test;

namespace {

template <class OPERATION>
long long allocations_during(OPERATION&& operation)
{
    const long long before = ALLOCATION_COUNTER::total();
    operation();
    return ALLOCATION_COUNTER::total() - before;
}

class SuccessPathAllocationTest : public testing::TestWithParam<PE_KV_BENCH_CASE>
{};

} // namespace

TEST_P(SuccessPathAllocationTest, AllocatesNoMoreThanTheFloor)
{
    PE_KV_BENCH_FIXTURE element_fixture(GetParam());
    PE_KV_BENCH_FIXTURE floor_fixture(GetParam());
    // The first run of get_vexo_info creates the caller's entries, later runs
    // replace them; recorded toggle rates and ippwrmod calls grow from run to
    // run, so the host allocates now and then.
    for (int run = 1; run <= 3; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const long long by_element = allocations_during([&] { element_fixture.run_element(); });
        const long long by_floor = allocations_during([&] { floor_fixture.run_floor(); });
        if (GetParam().m_operation == PE_KV_BENCH_OPERATION::GET_VEXO_INFO) {
            // Its entries are allocated in the caller's map, as the floor's are.
            EXPECT_LE(by_element, by_floor);
        } else {
            EXPECT_EQ(by_element, by_floor);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BenchmarkedCases, SuccessPathAllocationTest,
                         testing::ValuesIn(pe_kv_bench_cases()),
                         [](const auto& info) { return info.param.identifier(); });

// The other success paths make no host call that allocates, so they allocate
// nothing at all.
TEST(SuccessPathAllocation, PathsWithoutAllocatingHostCallsAllocateNothing)
{
    for (const ELEMENT_CLASS element_class : ALL_CLASSES) {
        SCOPED_TRACE(info(element_class).m_name);
        BLOCK block(element_class);
        PE& top = block.top();
        std::unique_ptr<PE> unused = block.sub_block(kind(0));
        unused->set_used(false);
        std::unique_ptr<PE> vid_binned = block.sub_block(kind(1));
        vid_binned->set_vid_bin(true);
        vid_binned->set_vid_max_voltage(900);
        vid_binned->set_power_supply_voltage(kind(8263), 800);
        PE_VEXO_INFO_MAP report_info;
        PE_VEXO_VALUE_MAP values;
        double power = 10.0;

        EXPECT_EQ(allocations_during([&] { top.annotate_power(); }), 0) << "top level";
        EXPECT_EQ(allocations_during([&] { annotate_toggle_rate(element_class, top); }), 0)
            << "top level";
        EXPECT_EQ(
            allocations_during([&] { top.scale_dynamic_power_at_vid_max(kind(8263), power); }), 0)
            << "not VID-binned";
        EXPECT_EQ(allocations_during(
                      [&] { vid_binned->scale_dynamic_power_at_vid_max(kind(8262), power); }),
                  0)
            << "unscaled rail";
        EXPECT_EQ(allocations_during([&] { unused->get_vexo_info(report_info, values); }), 0)
            << "unused";
    }
}
