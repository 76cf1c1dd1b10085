// Times how the stand-in host's set-up grows with its size: a graph node with
// N children, a DAG of N layers with much sharing, and N attributes or supply
// voltages on one element, each at 10^4, 10^5 and 10^6 items. Every iteration
// builds afresh and tears down again, so the time of one item is the whole
// cost of the operation, release included, and must stay flat as N grows.
// scripts/bench runs it and prints the time per item at each size; ctest never
// does.
#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "host/grx_micro_tnodes_dag.h"
#include "host/pe.h"
#include "tests/support/dag_ladder.h"

namespace {

constexpr std::int32_t LEAF_KIND = 30001;

GRX_MICRO_TNODES_ENUM kind(std::int64_t value)
{
    return GRX_MICRO_TNODES_ENUM(static_cast<std::int32_t>(value));
}

// One port map of a block with N ports: the engine's widest node.
void time_children(benchmark::State& state)
{
    const std::int64_t children = state.range(0);
    for (auto _ : state) {
        GRX_MICRO_TNODES_DAG graph;
        const GRX_DAG_NODE root = graph.add_node(GRX_MICRO_TNODES_Z1545A);
        for (std::int64_t child = 0; child < children; ++child) {
            graph.add_child(root, kind(LEAF_KIND + child));
        }
        benchmark::DoNotOptimize(graph.size());
    }
    state.SetItemsProcessed(state.iterations() * children);
}

// A ladder of N layers of two nodes, each node a child of both nodes of the
// layer above: 2^N paths from the top, 4N edges. Linking a new root above it
// checks for a cycle through the whole ladder.
void time_shared_links(benchmark::State& state)
{
    const std::int64_t layers = state.range(0);
    for (auto _ : state) {
        GRX_MICRO_TNODES_DAG graph;
        const pe_kv_test::DAG_LADDER ladder(graph, layers);
        graph.link(graph.add_node(4), ladder.m_top);
        benchmark::DoNotOptimize(graph.size());
    }
    state.SetItemsProcessed(state.iterations() * layers);
}

// Attribute names as a design gives them: distinct, and longer than the
// strings' own buffer, so that each one is a text of its own.
std::vector<std::string> attribute_names(std::int64_t count)
{
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(count));
    for (std::int64_t index = 0; index < count; ++index) {
        names.push_back("block_attribute_" + std::to_string(index));
    }
    return names;
}

// Sets N attributes on one element, sets each again (a replacement), and
// reads each once from a sub-block element, through the fallback to its
// parent.
void time_named_attributes(benchmark::State& state)
{
    const std::vector<std::string> names = attribute_names(state.range(0));
    for (auto _ : state) {
        PE top(0, GRX_MICRO_TNODES_Z1545A, GRX_DAG_NODE(), nullptr);
        const PE sub_block(1, kind(8332), GRX_DAG_NODE(), &top);
        for (const std::string& name : names) {
            top.set_attribute_value(name, "ON");
        }
        for (const std::string& name : names) {
            top.set_attribute_value(name, "OFF");
        }
        for (const std::string& name : names) {
            benchmark::DoNotOptimize(sub_block.get_attribute_value(name));
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void time_kind_attributes(benchmark::State& state)
{
    const std::int64_t count = state.range(0);
    for (auto _ : state) {
        PE top(0, GRX_MICRO_TNODES_Z1545A, GRX_DAG_NODE(), nullptr);
        const PE sub_block(1, kind(8332), GRX_DAG_NODE(), &top);
        for (std::int64_t index = 0; index < count; ++index) {
            top.set_attribute_value(kind(LEAF_KIND + index), "156.25 MHz");
        }
        for (std::int64_t index = 0; index < count; ++index) {
            top.set_attribute_value(kind(LEAF_KIND + index), "1.5 GHz");
        }
        for (std::int64_t index = 0; index < count; ++index) {
            benchmark::DoNotOptimize(sub_block.get_attribute_value(kind(LEAF_KIND + index)));
        }
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void time_supply_voltages(benchmark::State& state)
{
    const std::int64_t count = state.range(0);
    for (auto _ : state) {
        PE element(0, GRX_MICRO_TNODES_Z1545A, GRX_DAG_NODE(), nullptr);
        for (std::int64_t rail = 0; rail < count; ++rail) {
            element.set_power_supply_voltage(kind(LEAF_KIND + rail), 800);
        }
        for (std::int64_t rail = 0; rail < count; ++rail) {
            element.set_power_supply_voltage(kind(LEAF_KIND + rail), 900);
        }
        for (std::int64_t rail = 0; rail < count; ++rail) {
            benchmark::DoNotOptimize(element.has_power_supply(kind(LEAF_KIND + rail)));
        }
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void sizes(benchmark::internal::Benchmark* benchmark)
{
    benchmark->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(time_children)->Name("host/add_child")->Apply(sizes);
BENCHMARK(time_shared_links)->Name("host/link_shared")->Apply(sizes);
BENCHMARK(time_named_attributes)->Name("host/attribute_by_name")->Apply(sizes);
BENCHMARK(time_kind_attributes)->Name("host/attribute_by_kind")->Apply(sizes);
BENCHMARK(time_supply_voltages)->Name("host/supply_voltage")->Apply(sizes);

BENCHMARK_MAIN();
