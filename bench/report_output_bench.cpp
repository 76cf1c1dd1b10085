// Times the report's buffer on the writers' hot path, beside its floor: a
// chunk's text written as the JSON writer writes elements (reserved room,
// numbers formatted in place, names copied), lines printed as the reports
// for people print them, and the floor, the same bytes copied into memory
// that is already there. Each iteration writes one chunk of elements into a
// fresh output, as a chunk of the pipeline does. scripts/bench runs it;
// ctest never does.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "reference_host/report/json_writer.h"
#include "reference_host/report/report_output.h"

namespace {

using pe_kv_host::JSON_WRITER;
using pe_kv_host::REPORT_OUTPUT;

constexpr std::int64_t CHUNK_ELEMENTS = 1000;
// A chunk's text stays in memory up to this bound, as CHUNK_TEXT's does.
constexpr std::size_t MEMORY_LIMIT = std::size_t(8) << 20;

void write_elements(REPORT_OUTPUT& output, std::int64_t elements)
{
    JSON_WRITER json(output, 1);
    json.begin_array();
    for (std::int64_t id = 1; id <= elements; ++id) {
        json.begin_object();
        json.literal_key("id");
        json.value(id);
        json.literal_key("class");
        json.literal_value("PE_KV_VOSKA3");
        json.literal_key("power");
        json.begin_array();
        for (int rail = 0; rail < 3; ++rail) {
            json.begin_object();
            json.literal_key("rail");
            json.value(rail);
            json.literal_key("nominal");
            json.value(0.001 * static_cast<double>(id) + rail);
            json.literal_key("vid_max");
            json.value(0.0011 * static_cast<double>(id) + rail);
            json.end_object();
        }
        json.end_array();
        json.end_object();
    }
    json.end_array();
}

void print_lines(REPORT_OUTPUT& output, std::int64_t lines)
{
    for (std::int64_t line = 0; line < lines; ++line) {
        output.print("  {:<28}{:>14.3f} mW {:>6.2f}%\n", "top/hssi_3/pair_0/ch_0",
                     0.37 * static_cast<double>(line), 0.01 * static_cast<double>(line % 100));
    }
}

template <void (*WRITE)(REPORT_OUTPUT&, std::int64_t)>
void time_output(benchmark::State& state)
{
    std::size_t bytes = 0;
    for (auto _ : state) {
        REPORT_OUTPUT output(REPORT_OUTPUT::SPILL{MEMORY_LIMIT});
        WRITE(output, CHUNK_ELEMENTS);
        bytes = output.size();
        benchmark::DoNotOptimize(output.text().data());
    }
    state.SetItemsProcessed(state.iterations() * CHUNK_ELEMENTS);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}

// The same bytes as a chunk of elements, copied a piece at a time into room
// that is already there: what writing them costs without formatting.
void time_floor(benchmark::State& state)
{
    REPORT_OUTPUT made;
    write_elements(made, CHUNK_ELEMENTS);
    const std::string text(made.text());
    // Pieces of about an element's member each.
    constexpr std::size_t PIECE = 12;
    std::vector<char> room(text.size());
    for (auto _ : state) {
        char* at = room.data();
        for (std::size_t start = 0; start < text.size(); start += PIECE) {
            const std::size_t size = std::min(PIECE, text.size() - start);
            std::memcpy(at, text.data() + start, size);
            at += size;
        }
        benchmark::DoNotOptimize(room.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * CHUNK_ELEMENTS);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

BENCHMARK(time_output<write_elements>)->Name("json_elements");
BENCHMARK(time_output<print_lines>)->Name("printed_lines");
BENCHMARK(time_floor)->Name("floor_same_bytes");

} // namespace

BENCHMARK_MAIN();
