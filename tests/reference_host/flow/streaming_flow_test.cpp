// A design streamed in chunks, on one thread or several: the records handed
// over, and the first internal error without keep-going, are those of the
// whole design's run, whatever the chunks and the threads. Run under
// ThreadSanitizer by the tsan preset.
#include "reference_host/flow/streaming_flow.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "host/host_call_journal.h"
#include "reference_host/design/design_error.h"
#include "reference_host/design/design_loader.h"
#include "reference_host/design/design_reader.h"
#include "reference_host/flow/engine_flow.h"
#include "reference_host/flow/flow_stopped.h"
#include "tests/support/generated_design.h"

namespace pe_kv_host {
namespace {

using pe_kv_test::design_of;
using pe_kv_test::FAULT;
using pe_kv_test::generated_design;

// Turns element records into text and compares runs of the same design as strings. The reference
// run parses the design whole and puts it through ENGINE_FLOW; the streamed run draws blocks from
// a reader into STREAMING_FLOW, which passes chunks to a consumer's prepare and then its take. The
// describing consumer formats in prepare, on a worker when there are several jobs, and collects
// the text in take, on the calling thread. The tests repeat this over a table of job counts and
// chunk sizes, and also check how internal errors, design errors and consumer failures end a run.
template <class VALUE>
std::string describe_entries(const std::vector<std::pair<std::string, VALUE>>& entries)
{
    // Entries stay in their given order, so a change of order alone makes two descriptions differ.
    // An empty list gives an empty string.
    std::string text;
    for (const auto& [key, value] : entries) {
        text += fmt::format(" {}={}", key, value);
    }
    return text;
}

// Everything that a record holds, numbers exactly.
std::string describe(const std::string& block, const ELEMENT_RECORD& record)
{
    // The default fmt format writes a floating-point number in the shortest form that reads back
    // to the same value, so a tiny difference still shows.
    std::string text =
        fmt::format("#{} in {}: kind {} top {} category {} group {} {} top-level {} used {} "
                    "path {} ippwrmod",
                    record.m_id, block, record.m_kind, record.m_top_level_kind, record.m_category,
                    record.m_model_group, status_name(record.m_status), record.m_is_top_level,
                    record.m_used, record.m_instance_path ? *record.m_instance_path : "-");
    for (std::size_t call = 0; call < record.m_ippwrmod_calls.size(); ++call) {
        text += record.m_ippwrmod_calls[call] ? " 1" : " 0";
    }
    for (const TOGGLE_RATE_RECORD& rate : record.m_toggle_rates) {
        text += fmt::format("; rate {} {} {} '{}'", rate.m_port, rate.m_rate,
                            rate.m_attribute.value_or(-1), rate.frequency());
    }
    for (const POWER_RECORD& power : record.m_power) {
        text += fmt::format("; power {} {} {} {}", power.m_rail, power_state_name(power.m_state),
                            power.m_before, power.m_after);
    }
    // Written only when present, so a record without it differs from one whose lists are empty.
    if (record.m_vexo) {
        text += fmt::format("; vexo {} base{} element{} values{}", record.m_vexo->m_result,
                            describe_entries(record.m_vexo->m_base_entries),
                            describe_entries(record.m_vexo->m_element_entries),
                            describe_entries(record.m_vexo->m_values));
    }
    for (const DEBUG_RECORD& message : record.m_debug_messages) {
        text += fmt::format("; debug {} {} {} {}", operation_name(message.m_operation),
                            message.m_module, message.m_level, message.m_text);
    }
    if (const INTERNAL_ERROR_RECORD* error = record.m_internal_error.get()) {
        text += fmt::format("; error {} {} {}:{} {}", operation_name(error->m_operation),
                            error->m_module, error->m_file, error->m_line, error->m_message);
    }
    return text;
}

// Holds the failing element's whole record, so comparing two stops also compares what the element
// had recorded before its error.
std::string describe(const FLOW_STOPPED& stopped)
{
    return fmt::format("{} {}", element_class_name(stopped.element_class()),
                       describe(stopped.block(), stopped.element()));
}

// The whole design's run, as the reference.
std::vector<std::string> whole_run(const std::string& text, bool keep_going)
{
    const DESIGN design = parse_design(text, "design.json");
    std::vector<std::string> records;
    // Without keep-going an internal error leaves here as FLOW_STOPPED, and the records gathered
    // so far are lost.
    ENGINE_FLOW(ENGINE_FLOW::OPTIONS{keep_going, nullptr})
        .run(design, [&](const DESIGN_BLOCK& block, ELEMENT_RECORD record) {
            records.push_back(describe(block.m_instance, record));
        });
    return records;
}

// Describes the records on the thread that ran them, and keeps the
// descriptions in the order in which the chunks come.
class DESCRIBING_CONSUMER : public CHUNK_CONSUMER
{
public:
    // Must be built on the thread that starts the run: m_caller takes the id of the constructing
    // thread, and both methods compare against it.
    explicit DESCRIBING_CONSUMER(unsigned jobs) : m_jobs(jobs) {}

    // May run on several workers at once, for different chunks. It writes to the chunk alone and
    // only reads the members, so it needs no lock.
    void prepare(FLOW_CHUNK& chunk) override
    {
        std::vector<std::string> described;
        for (const BLOCK_RECORDS& block : chunk.m_blocks) {
            for (const ELEMENT_RECORD& record : block.m_elements) {
                described.push_back(describe(block.m_instance, record));
            }
        }
        // The records are the consumer's: a writer lays them out and lets
        // them go.
        chunk.m_blocks.clear();
        chunk.m_prepared = std::move(described);
        // With several jobs the calling thread only reads and hands over.
        EXPECT_EQ(std::this_thread::get_id() == m_caller, m_jobs == 1);
    }

    // Checked to run on the calling thread, which is why m_records can grow without a lock.
    void take(FLOW_CHUNK& chunk) override
    {
        EXPECT_EQ(std::this_thread::get_id(), m_caller);
        // Ids count from 1 without gaps: after 7 records the next chunk has to start at id 8.
        EXPECT_EQ(chunk.m_first_id, static_cast<int>(m_records.size() + 1)) << "in order";
        auto& described = std::any_cast<std::vector<std::string>&>(chunk.m_prepared);
        EXPECT_EQ(described.size(), chunk.m_element_count);
        for (std::string& record : described) {
            m_records.push_back(std::move(record));
        }
    }

    const std::vector<std::string>& records() const noexcept { return m_records; }

private:
    unsigned m_jobs;
    std::thread::id m_caller = std::this_thread::get_id();
    std::vector<std::string> m_records;
};

void stream(const std::string& text, STREAMING_FLOW::OPTIONS options, CHUNK_CONSUMER& consumer)
{
    JSON_INPUT input(text);
    DESIGN_READER reader(input, "design.json");
    // The reader is captured by reference and itself uses the input, so both have to outlive the
    // run.
    STREAMING_FLOW(options).run([&reader] { return reader.next_block(); }, consumer);
}

std::vector<std::string> streamed_run(const std::string& text, STREAMING_FLOW::OPTIONS options)
{
    DESCRIBING_CONSUMER consumer(options.m_jobs);
    stream(text, options, consumer);
    return consumer.records();
}

// How a streaming run is cut: threads and the elements of a chunk.
struct CUT
{
    unsigned m_jobs;
    std::size_t m_chunk_elements;
};

// Single-element chunks cause the most handovers, and with eight jobs they give chunks the most
// chance to finish out of order.
const CUT CUTS[] = {
    {1, STREAMING_FLOW::DEFAULT_CHUNK_ELEMENTS}, {1, 1}, {2, 7},
    {2, STREAMING_FLOW::DEFAULT_CHUNK_ELEMENTS}, {8, 1}, {8, 20},
};

std::string cut_name(const CUT& cut)
{
    return fmt::format("jobs {}, chunks of {} elements", cut.m_jobs, cut.m_chunk_elements);
}

TEST(StreamingFlow, HandsOverTheWholeRunsRecordsInOrder)
{
    const std::string text = generated_design(7, 600);
    const std::vector<std::string> whole = whole_run(text, true);
    // The design fails in every operation, and in several blocks.
    for (const char* operation : {"constructor", "annotate_power", "annotate_toggle_rate",
                                  "scale_dynamic_power_at_vid_max", "get_vexo_info"}) {
        const std::string error = fmt::format("; error {} ", operation);
        // At least four records must fail in this operation; otherwise the comparison below could
        // pass without meeting such an error.
        EXPECT_GT(std::count_if(whole.begin(), whole.end(),
                                [&](const std::string& record) {
                                    return record.find(error) != std::string::npos;
                                }),
                  3)
            << operation;
    }
    for (const CUT& cut : CUTS) {
        SCOPED_TRACE(cut_name(cut));
        const std::vector<std::string> streamed =
            streamed_run(text, STREAMING_FLOW::OPTIONS{true, cut.m_jobs, cut.m_chunk_elements});
        ASSERT_EQ(streamed.size(), whole.size());
        for (std::size_t index = 0; index < whole.size(); ++index) {
            ASSERT_EQ(streamed[index], whole[index]) << "record " << index;
        }
    }
}

// Designs whose first internal error, in the engine's order, is not the one
// that a block-by-block run meets first.
struct FIRST_ERROR_CASE
{
    const char* m_name;
    std::vector<FAULT> m_faults;
};

// The cases rest on the engine running one operation over the whole design before the next. In the
// first, the constructor failure in fifth place comes before the get_vexo_info failure in first
// place. In the third, annotate_toggle_rate in eighth place beats get_vexo_info in first place and
// the scaling in ninth.
const FIRST_ERROR_CASE FIRST_ERROR_CASES[] = {
    {"a construction late in the design comes before an earlier element's operations",
     {FAULT::GET_VEXO_INFO, FAULT::SCALE, FAULT::ANNOTATE_TOGGLE_RATE, FAULT::NONE,
      FAULT::CONSTRUCT}},
    {"of two in one operation, the earlier element's",
     {FAULT::NONE, FAULT::ANNOTATE_POWER, FAULT::NONE, FAULT::ANNOTATE_POWER}},
    {"the earliest operation wins wherever it is",
     {FAULT::GET_VEXO_INFO, FAULT::NONE, FAULT::NONE, FAULT::NONE, FAULT::NONE, FAULT::NONE,
      FAULT::NONE, FAULT::ANNOTATE_TOGGLE_RATE, FAULT::SCALE}},
    {"the last element's error alone", {FAULT::NONE, FAULT::NONE, FAULT::NONE, FAULT::SCALE}},
};

// The first internal error, and the elements constructed on this thread.
struct STOP
{
    std::string m_error = "completed";
    std::size_t m_constructed = 0;
};

// Only FLOW_STOPPED becomes a result; an unrelated exception passes through and fails the test.
template <class RUN>
STOP stop_of(RUN&& run)
{
    STOP stop;
    const HOST_CALL_JOURNAL journal;
    try {
        run();
    } catch (const FLOW_STOPPED& stopped) {
        stop.m_error = describe(stopped);
    }
    stop.m_constructed = journal.count(HOST_CALL::PE_CONSTRUCTOR);
    return stop;
}

TEST(StreamingFlow, StopsAtTheWholeRunsFirstInternalError)
{
    std::vector<std::pair<std::string, std::string>> designs;
    for (const FIRST_ERROR_CASE& test : FIRST_ERROR_CASES) {
        designs.emplace_back(test.m_name, design_of(test.m_faults));
    }
    designs.emplace_back("a generated design", generated_design(11, 300));
    for (const auto& design : designs) {
        // A structured binding cannot be captured by the lambdas below in C++17.
        const std::string& text = design.second;
        SCOPED_TRACE(design.first);
        const STOP expected = stop_of([&] { whole_run(text, false); });
        // Without this, two runs that both completed would count as agreeing.
        ASSERT_NE(expected.m_error, "completed");
        for (const CUT& cut : CUTS) {
            SCOPED_TRACE(cut_name(cut));
            const STOP streamed = stop_of([&] {
                streamed_run(text,
                             STREAMING_FLOW::OPTIONS{false, cut.m_jobs, cut.m_chunk_elements});
            });
            EXPECT_EQ(streamed.m_error, expected.m_error);
            // With more jobs the elements are constructed on workers, whose calls this thread's
            // journal does not count.
            if (cut.m_jobs == 1) {
                // Past the error, the chunks construct no element that the
                // engine would not have.
                EXPECT_EQ(streamed.m_constructed, expected.m_constructed);
            }
        }
    }
}

TEST(StreamingFlow, ADesignErrorAfterInternalErrorsComesFirst)
{
    // As for a design loaded whole: the file is bad, whatever ran before.
    std::string text = generated_design(3, 200);
    // Goes in before the closing brackets, the last two characters. The 200 generated blocks have
    // indices 0 to 199, so this one is /blocks/200; its kind is a string, and that is the design
    // error.
    text.insert(text.size() - 2, R"(, {"instance": "top/bad", "top_level_kind": "8292"})");
    // With keep-going off, a FLOW_STOPPED that came out first would not be caught below and would
    // fail the test.
    for (const bool keep_going : {false, true}) {
        for (const CUT& cut : CUTS) {
            SCOPED_TRACE(cut_name(cut));
            try {
                streamed_run(text,
                             STREAMING_FLOW::OPTIONS{keep_going, cut.m_jobs, cut.m_chunk_elements});
                ADD_FAILURE() << "completed";
            } catch (const DESIGN_ERROR& error) {
                EXPECT_EQ(error.pointer(), "/blocks/200/top_level_kind");
            }
        }
    }
}

// Fails once it has taken or prepared `after` chunks.
class FAILING_CONSUMER : public CHUNK_CONSUMER
{
public:
    FAILING_CONSUMER(bool in_prepare, int after) : m_in_prepare(in_prepare), m_after(after) {}

    void prepare(FLOW_CHUNK&) override
    {
        // The flag is tested first, so a counter moves only in the chosen method. With m_after at
        // 2, the first two calls see 0 and 1 and pass, the third sees 2 and throws, and later ones
        // pass again.
        if (m_in_prepare && m_prepared++ == m_after) {
            throw std::runtime_error("cannot lay the records out");
        }
    }
    void take(FLOW_CHUNK&) override
    {
        if (!m_in_prepare && m_taken++ == m_after) {
            throw std::runtime_error("cannot write the report");
        }
    }

private:
    bool m_in_prepare;
    int m_after;
    // Atomic because workers may prepare chunks at the same time; the increment gives just one of
    // them the failing number.
    std::atomic<int> m_prepared{0};
    int m_taken = 0;
};

TEST(StreamingFlow, AConsumersFailureEndsTheRun)
{
    // Has to be long enough for the default chunk size to give at least three chunks, since the
    // failure comes on the third call.
    const std::string text = generated_design(5, 1000);
    for (const bool in_prepare : {false, true}) {
        for (const CUT& cut : CUTS) {
            SCOPED_TRACE(cut_name(cut));
            FAILING_CONSUMER consumer(in_prepare, 2);
            // Keep-going is on so that an internal error in the design cannot end the run before
            // the consumer does.
            EXPECT_THROW(stream(text,
                                STREAMING_FLOW::OPTIONS{true, cut.m_jobs, cut.m_chunk_elements},
                                consumer),
                         std::runtime_error);
        }
    }
}

} // namespace
} // namespace pe_kv_host
