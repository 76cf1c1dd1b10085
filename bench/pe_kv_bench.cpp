// Times each element operation of pe_kv_bench_cases() against its floor, in
// one run: "<case>/element" and "<case>/floor". The loops call the operation
// or the floor directly, without the dispatch of the fixture's run_element and
// run_floor, so that neither pays for it.
#include <string>

#include <benchmark/benchmark.h>

#include "bench/pe_kv_bench_case.h"
#include "bench/pe_kv_bench_class.h"
#include "bench/pe_kv_bench_fixture.h"
#include "bench/pe_kv_floor.h"
#include "power/pe_kv/pe_kv_duv.h"
#include "power/pe_kv/pe_kv_voska3.h"
#include "power/pe_kv/pe_kv_zeb.h"

namespace {

// annotate_toggle_rate is not virtual: the engine calls it on the class. The
// toggle rates recorded by a run are dropped, in both loops, so that they do
// not pile up.
template <class ELEMENT>
void time_annotate_toggle_rate(benchmark::State& state, PE& element)
{
    // The cast is unchecked, so ELEMENT must be the class that the fixture constructed. That holds
    // because the fixture's maker and the row that supplies ELEMENT are both chosen by the case's
    // m_class.
    ELEMENT& typed_element = static_cast<ELEMENT&>(element);
    for (auto _ : state) {
        typed_element.annotate_toggle_rate();
        // The clear is inside the timed loop, so its cost is part of both the element's and the
        // floor's time. It pulls their ratio towards 1 but cancels out of their difference.
        typed_element.clear_toggle_rates();
    }
}

// Builds the fixture and picks the operation before the loop starts, so neither is timed. The
// library may call this several times with growing iteration counts, and each call gets a fresh
// fixture.
void time_element(benchmark::State& state, const PE_KV_BENCH_CASE& bench_case)
{
    PE_KV_BENCH_FIXTURE fixture(bench_case);
    PE& element = fixture.element();
    switch (bench_case.m_operation) {
    case PE_KV_BENCH_OPERATION::ANNOTATE_POWER:
        for (auto _ : state) {
            element.annotate_power();
        }
        return;
    case PE_KV_BENCH_OPERATION::ANNOTATE_TOGGLE_RATE:
        // The lambda is compiled once for each class and run only for the row whose index matches,
        // so the choice of class is made once, outside the timed loop.
        pe_kv_bench_with_class(bench_case.m_class, [&](auto row) {
            time_annotate_toggle_rate<typename decltype(row)::TYPE>(state, element);
        });
        return;
    case PE_KV_BENCH_OPERATION::SCALE_DYNAMIC_POWER_AT_VID_MAX: {
        const GRX_MICRO_TNODES_ENUM rail = fixture.rail();
        const double power_in = fixture.power_in();
        for (auto _ : state) {
            // The call scales its argument in place, so each iteration takes a new copy of the
            // same input.
            double power = power_in;
            element.scale_dynamic_power_at_vid_max(rail, power);
            benchmark::DoNotOptimize(power);
        }
        return;
    }
    case PE_KV_BENCH_OPERATION::GET_VEXO_INFO: {
        // Both maps belong to the fixture and are not emptied between iterations, here or in the
        // floor's loop, so each iteration after the first works on the maps as the one before left
        // them.
        PE_VEXO_INFO_MAP& report_info = fixture.report_info();
        PE_VEXO_VALUE_MAP& values = fixture.values();
        for (auto _ : state) {
            benchmark::DoNotOptimize(element.get_vexo_info(report_info, values));
        }
        return;
    }
    }
}

// FLOOR is a lambda's own type rather than a function pointer, so each class gets its own copy of
// this loop, with a call that the compiler can resolve directly.
template <class FLOOR>
void time_vexo_floor(benchmark::State& state, PE_KV_BENCH_FIXTURE& fixture, FLOOR floor)
{
    const PE& element = fixture.element();
    PE_VEXO_INFO_MAP& report_info = fixture.report_info();
    PE_VEXO_VALUE_MAP& values = fixture.values();
    const PE_KV_FLOOR_VEXO_INPUT& input = fixture.vexo_input();
    for (auto _ : state) {
        benchmark::DoNotOptimize(floor(element, report_info, values, input));
    }
}

// The counterpart of time_element: what the floor is to know in advance is read from the fixture
// before the loop, so looking it up is not timed.
void time_floor(benchmark::State& state, const PE_KV_BENCH_CASE& bench_case)
{
    PE_KV_BENCH_FIXTURE fixture(bench_case);
    PE& element = fixture.element();
    switch (bench_case.m_operation) {
    case PE_KV_BENCH_OPERATION::ANNOTATE_POWER: {
        const int model_group = fixture.model_group();
        for (auto _ : state) {
            pe_kv_floor_annotate_power(element, model_group);
        }
        return;
    }
    case PE_KV_BENCH_OPERATION::ANNOTATE_TOGGLE_RATE:
        for (auto _ : state) {
            pe_kv_floor_annotate_toggle_rate(element);
            element.clear_toggle_rates();
        }
        return;
    case PE_KV_BENCH_OPERATION::SCALE_DYNAMIC_POWER_AT_VID_MAX: {
        const GRX_MICRO_TNODES_ENUM rail = fixture.rail();
        const double power_in = fixture.power_in();
        const double factor = fixture.factor();
        for (auto _ : state) {
            // Without the fresh copy the power would grow by the factor on each iteration: 10.0,
            // 12.65625, about 16.02, and infinity after some 3000 iterations.
            double power = power_in;
            pe_kv_floor_scale_dynamic_power_at_vid_max(element, rail, factor, power);
            benchmark::DoNotOptimize(power);
        }
        return;
    }
    case PE_KV_BENCH_OPERATION::GET_VEXO_INFO:
        // The row's floor, known as the loop is compiled: called directly.
        pe_kv_bench_with_class(bench_case.m_class, [&](auto row) {
            // The inner lambda uses only the type of row, through decltype, so it needs no
            // capture, and the function it calls is a constant of that type.
            time_vexo_floor(state, fixture,
                            [](const PE& element, PE_VEXO_INFO_MAP& report_info,
                               PE_VEXO_VALUE_MAP& values, const PE_KV_FLOOR_VEXO_INPUT& input) {
                                return decltype(row)::info().m_floor_get_vexo_info(
                                    element, report_info, values, input);
                            });
        });
        return;
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Initialize takes out the flags it knows, so what is left in argv is an error, reported
    // before anything is registered or run.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    for (const PE_KV_BENCH_CASE& bench_case : pe_kv_bench_cases()) {
        const std::string name = bench_case.name();
        // The case is copied into the registered benchmark. It has to be, because the vector being
        // looped over is gone by the time RunSpecifiedBenchmarks runs. The 21 cases give 42
        // benchmarks.
        benchmark::RegisterBenchmark((name + "/element").c_str(), time_element, bench_case)
            ->Unit(benchmark::kNanosecond);
        benchmark::RegisterBenchmark((name + "/floor").c_str(), time_floor, bench_case)
            ->Unit(benchmark::kNanosecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
