// A design run through the pipeline, on one thread or several, in chunks of
// any size: the records taken, the first internal error without keep-going,
// and the report in every format, byte for byte, are those of the whole
// design's run, whatever the chunks and the threads. Run under
// ThreadSanitizer by the tsan preset.
#include "reference_host/cli/design_pipeline.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "host/host_call_journal.h"
#include "reference_host/design/design_error.h"
#include "reference_host/design/design_file.h"
#include "reference_host/design/design_loader.h"
#include "reference_host/flow/engine_flow.h"
#include "reference_host/flow/flow_stopped.h"
#include "reference_host/report/report_body.h"
#include "reference_host/report/report_builder.h"
#include "reference_host/report/report_format.h"
#include "reference_host/report/report_writer.h"
#include "tests/reference_host/report/report_test_support.h"
#include "tests/support/generated_design.h"

namespace pe_kv_host {
namespace {

using pe_kv_test::design_of;
using pe_kv_test::FAULT;
using pe_kv_test::generated_design;

// Both sides of a comparison take this one name: it goes into the heading of the piped report and
// into the whole run's report, so a difference between two reports never comes from the file name.
const char* const DESIGN_FILE_NAME = "design.json";

// Each entry is written as " key=value" in the order of the vector, so a change of order shows as
// a difference. An empty vector gives an empty string, which leaves only the label that the caller
// wrote before it.
template <class VALUE>
std::string describe_entries(const std::vector<std::pair<std::string, VALUE>>& entries)
{
    std::string text;
    for (const auto& [key, value] : entries) {
        text += fmt::format(" {}={}", key, value);
    }
    return text;
}

// Everything that a record holds, numbers exactly.
std::string describe(const std::string& block, const ELEMENT_RECORD& record)
{
    // With a plain {} fmt writes a floating-point number in its shortest form that reads back as
    // the same value, so comparing two texts compares the numbers without rounding. A missing
    // instance path is shown as "-".
    std::string text =
        fmt::format("#{} in {}: kind {} top {} category {} group {} {} top-level {} used {} "
                    "path {} ippwrmod",
                    record.m_id, block, record.m_kind, record.m_top_level_kind, record.m_category,
                    record.m_model_group, status_name(record.m_status), record.m_is_top_level,
                    record.m_used, record.m_instance_path ? *record.m_instance_path : "-");
    for (std::size_t call = 0; call < record.m_ippwrmod_calls.size(); ++call) {
        text += record.m_ippwrmod_calls[call] ? " 1" : " 0";
    }
    // A rate without an attribute is shown with -1 in the attribute's place, so the number of
    // fields stays the same.
    for (const TOGGLE_RATE_RECORD& rate : record.m_toggle_rates) {
        text += fmt::format("; rate {} {} {} '{}'", rate.m_port, rate.m_rate,
                            rate.m_attribute.value_or(-1), rate.frequency());
    }
    for (const POWER_RECORD& power : record.m_power) {
        text += fmt::format("; power {} {} {} {}", power.m_rail, power_state_name(power.m_state),
                            power.m_before, power.m_after);
    }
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
    // The pointer is null for a record without an internal error, and nothing is added then. The
    // "; error <operation> " prefix is also what TakesTheWholeRunsRecordsInOrder searches for, so
    // the two must change together.
    if (const INTERNAL_ERROR_RECORD* error = record.m_internal_error.get()) {
        text += fmt::format("; error {} {} {}:{} {}", operation_name(error->m_operation),
                            error->m_module, error->m_file, error->m_line, error->m_message);
    }
    return text;
}

// The stopped element goes through the record's describe() as well, so two stops compare equal
// only if the class, the block and all that is described of the element agree, not just the error
// message.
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
    // Records are described inside the callback, in the order in which the flow hands them over.
    // Without keep_going an internal error leaves run() as FLOW_STOPPED, so the caller gets that
    // exception and no vector.
    ENGINE_FLOW(ENGINE_FLOW::OPTIONS{keep_going, nullptr})
        .run(design, [&](const DESIGN_BLOCK& block, ELEMENT_RECORD record) {
            records.push_back(describe(block.m_instance, record));
        });
    return records;
}

// A writer that describes each record on the thread that lays it out: the
// report holds the descriptions in the order in which the body took them.
class DESCRIBING_WRITER : public REPORT_WRITER
{
public:
    BODY_RULES body_rules() const override { return BODY_RULES{}; }
    void write_blocks(const BLOCK_LIST& blocks, CHUNK_TEXT& text) const override
    {
        // Only the chunk's own text is written here, and no member is touched, so several threads
        // can lay out different chunks through the one writer. The newline after each description
        // is the separator that piped_records() splits at, so a description must not hold one
        // itself.
        for (const BLOCK_RESULT* block : blocks) {
            for (const ELEMENT_RECORD& record : block->m_elements) {
                text.output().print("{}\n", describe(block->m_instance, record));
            }
        }
        text.end_piece(CHUNK_TEXT::SHOWS::TEXT);
    }
    // Adds nothing after the body, so that the report is made of record descriptions alone and
    // piped_records() needs to skip no heading or ending.
    void finish(const REPORT_MODEL&, REPORT_BODY&) override {}
};

// How a pipeline is cut: threads, the bytes of a chunk's blocks, and what a
// chunk's text holds in memory.
struct CUT
{
    unsigned m_jobs;
    std::size_t m_chunk_bytes;
    // The default lets a cut be written with two values, as in {1, 1}; only the cuts that try the
    // move from memory to a file give a third.
    std::size_t m_text_memory_limit = CHUNK_TEXT::DEFAULT_MEMORY_LIMIT;
};

std::string cut_name(const CUT& cut)
{
    return fmt::format("jobs {}, chunks of {} bytes, text in memory up to {} bytes", cut.m_jobs,
                       cut.m_chunk_bytes, cut.m_text_memory_limit);
}

// A chunk of 1 byte holds one block.
const CUT CUTS[] = {
    {1, DESIGN_PIPELINE::DEFAULT_CHUNK_BYTES}, {1, 1}, {2, 3000},
    {2, DESIGN_PIPELINE::DEFAULT_CHUNK_BYTES}, {8, 1}, {8, 6000},
};

// The writer's report of `text` run through the pipeline as `cut` says.
template <class MAKE_WRITER>
std::string piped(const std::string& text, const CUT& cut, bool keep_going,
                  const REPORT_OPTIONS& report_options, MAKE_WRITER&& make_writer)
{
    // The lambda returns nothing, which ASSERT_NE needs, since on failure it leaves the function
    // by a bare return. The report is what written() collects from the output.
    return written([&](REPORT_OUTPUT& output) {
        // fmemopen takes a pointer to non-const and reads straight from this buffer, so the text
        // is copied first. The copy is declared before the file and so outlives it.
        std::string bytes = text;
        const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(
            fmemopen(bytes.data(), bytes.size(), "r"), &std::fclose);
        ASSERT_NE(file, nullptr);
        DESIGN_FILE design(file.get(), DESIGN_FILE_NAME);
        // The head must be read before the writer is made, because make_writer is given the
        // design's units.
        design.read_head();
        const std::unique_ptr<REPORT_WRITER> writer = make_writer(output, design.reader().units());
        writer->begin();
        REPORT_BODY body(output, writer->body_rules());
        REPORT_BUILDER builder(report_options);
        // The sink drops the report blocks that the builder hands on; the text of the blocks
        // reaches the body through the pipeline's writer instead.
        builder.set_block_sink([](const REPORT_BLOCK&) {});
        DESIGN_PIPELINE::OPTIONS options;
        options.m_keep_going = keep_going;
        // The plan's second number is twice the threads: 2 for one job, 16 for eight. The cast
        // makes the multiplication one of std::size_t.
        options.m_plan = PIPELINE_PLAN{cut.m_jobs, 2 * std::size_t(cut.m_jobs)};
        options.m_chunk_bytes = cut.m_chunk_bytes;
        options.m_text_memory_limit = cut.m_text_memory_limit;
        DESIGN_PIPELINE(options).run(design, *writer, builder, body);
        // The heading is set after the run has gone through the design and before
        // builder.finish(), whose model the writer needs to end the report.
        builder.set_heading(REPORT_HEADING{DESIGN_FILE_NAME, design.reader().description(),
                                           design.reader().units()});
        writer->finish(builder.finish(), body);
    });
}

std::vector<std::string> piped_records(const std::string& text, const CUT& cut, bool keep_going)
{
    const std::string report =
        piped(text, cut, keep_going, REPORT_OPTIONS{}, [](REPORT_OUTPUT&, const DESIGN_UNITS&) {
            return std::make_unique<DESCRIBING_WRITER>();
        });
    std::vector<std::string> records;
    std::size_t begin = 0;
    // Each turn takes the text from begin up to the next newline. For "a\nb\n" the newlines are at
    // 1 and 3: "a" is taken, begin becomes 2, "b" is taken, begin becomes 4, and the search then
    // finds none. An empty report gives no records, and text after the last newline would be left
    // out.
    for (std::size_t end = report.find('\n'); end != std::string::npos;
         begin = end + 1, end = report.find('\n', begin)) {
        records.push_back(report.substr(begin, end - begin));
    }
    return records;
}

TEST(DesignPipeline, TakesTheWholeRunsRecordsInOrder)
{
    const std::string text = generated_design(7, 600);
    // With keep_going the run goes on past internal errors, so failed elements are among the
    // records compared below.
    const std::vector<std::string> whole = whole_run(text, true);
    // The design fails in every operation, and in several blocks.
    for (const char* operation : {"constructor", "annotate_power", "annotate_toggle_rate",
                                  "scale_dynamic_power_at_vid_max", "get_vexo_info"}) {
        const std::string error = fmt::format("; error {} ", operation);
        // At least four records must fail in each operation. Otherwise the comparison could pass
        // without having carried that operation's errors through the pipeline.
        EXPECT_GT(std::count_if(whole.begin(), whole.end(),
                                [&](const std::string& record) {
                                    return record.find(error) != std::string::npos;
                                }),
                  3)
            << operation;
    }
    for (const CUT& cut : CUTS) {
        SCOPED_TRACE(cut_name(cut));
        const std::vector<std::string> streamed = piped_records(text, cut, true);
        // The sizes are asserted first because the loop indexes both vectors by the length of the
        // whole run's. The assertion inside it stops at the first record that differs, as one
        // shift would make all later ones differ too.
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
    // The name is only for the trace of a failure. The faults stand in the order of the design's
    // elements, with NONE for an element that is to work.
    const char* m_name;
    std::vector<FAULT> m_faults;
};

// The expected error is not listed here but taken from whole_run(). In the third case, for
// example, a run that finished one block after another would meet GET_VEXO_INFO in the first
// element, while the engine's order gives ANNOTATE_TOGGLE_RATE in the eighth, ahead of SCALE in
// the ninth.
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
    // This value stays when the run ends without FLOW_STOPPED, so a run that completes differs
    // from one that stops.
    std::string m_error = "completed";
    std::size_t m_constructed = 0;
};

template <class RUN>
STOP stop_of(RUN&& run)
{
    STOP stop;
    // The journal has to exist before run() starts and is read after the catch, so the constructor
    // calls are counted both for a run that stops and for one that completes. Exceptions other
    // than FLOW_STOPPED pass through to the test.
    const HOST_CALL_JOURNAL journal;
    try {
        run();
    } catch (const FLOW_STOPPED& stopped) {
        stop.m_error = describe(stopped);
    }
    stop.m_constructed = journal.count(HOST_CALL::PE_CONSTRUCTOR);
    return stop;
}

TEST(DesignPipeline, StopsAtTheWholeRunsFirstInternalError)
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
        // Without this check a design that has no internal error would make both sides
        // "completed", and the comparison would prove nothing.
        ASSERT_NE(expected.m_error, "completed");
        for (const CUT& cut : CUTS) {
            SCOPED_TRACE(cut_name(cut));
            const STOP streamed = stop_of([&] { piped_records(text, cut, false); });
            EXPECT_EQ(streamed.m_error, expected.m_error);
            // The journal's count is of this thread's constructions, so it is compared only where
            // a single job runs; with more jobs other threads may construct elements.
            if (cut.m_jobs == 1) {
                // Past the error, the chunks construct no element that the
                // engine would not have.
                EXPECT_EQ(streamed.m_constructed, expected.m_constructed);
            }
        }
    }
}

TEST(DesignPipeline, ADesignErrorAfterInternalErrorsComesFirst)
{
    // As for a design loaded whole: the file is bad, whatever ran before.
    std::string text = generated_design(3, 200);
    // The insertion goes in front of the last two characters, which must be the brackets that
    // close the block array and the design. The 200 generated blocks have the indices 0 to 199, so
    // the new one is /blocks/200, as the expected pointer says. Its top_level_kind is a quoted
    // string.
    text.insert(text.size() - 2, R"(, {"instance": "top/bad", "top_level_kind": "8292"})");
    // Without keep_going the internal errors of earlier blocks would stop the run by themselves. A
    // FLOW_STOPPED is not caught below, so it would fail the test: the design error has to win in
    // both modes.
    for (const bool keep_going : {false, true}) {
        for (const CUT& cut : CUTS) {
            SCOPED_TRACE(cut_name(cut));
            try {
                piped_records(text, cut, keep_going);
                // Reached only if nothing was thrown, which means that the bad block was accepted.
                ADD_FAILURE() << "completed";
            } catch (const DESIGN_ERROR& error) {
                EXPECT_EQ(error.pointer(), "/blocks/200/top_level_kind");
            }
        }
    }
}

// Fails once it has written `after` chunks.
class FAILING_WRITER : public DESCRIBING_WRITER
{
public:
    explicit FAILING_WRITER(int after) : m_after(after) {}

    void write_blocks(const BLOCK_LIST& blocks, CHUNK_TEXT& text) const override
    {
        // The counter's old value is compared, so with 2 the calls that see 0 and 1 write their
        // chunks and the one that sees 2 throws. Exactly one call fails, on whichever thread it
        // runs; later ones write again.
        if (m_laid_out++ == m_after) {
            throw std::runtime_error("cannot lay the records out");
        }
        DESCRIBING_WRITER::write_blocks(blocks, text);
    }

private:
    int m_after;
    // Mutable because write_blocks() is const, and atomic because the threads that lay out chunks
    // share the one writer.
    mutable std::atomic<int> m_laid_out{0};
};

TEST(DesignPipeline, AStagesFailureEndsTheRun)
{
    // The design has to fill at least three chunks in every cut, DEFAULT_CHUNK_BYTES included, or
    // the third call that throws would not come.
    const std::string text = generated_design(5, 1000);
    for (const CUT& cut : CUTS) {
        SCOPED_TRACE(cut_name(cut));
        // keep_going is set, so internal errors in the generated design do not end the run before
        // the writer does. The exception must come out of run() on the calling thread even when
        // another thread threw it.
        EXPECT_THROW(piped(text, cut, true, REPORT_OPTIONS{},
                           [](REPORT_OUTPUT&, const DESIGN_UNITS&) {
                               return std::make_unique<FAILING_WRITER>(2);
                           }),
                     std::runtime_error);
    }
}

// The report of the whole design's run, written from the model at the end.
std::string whole_report(const std::string& text, REPORT_FORMAT format,
                         const REPORT_OPTIONS& options)
{
    const DESIGN design = parse_design(text, DESIGN_FILE_NAME);
    // keep_going is true here as in piped_report(), so both reports cover the design to its end,
    // failed elements included.
    const REPORT_MODEL model = report_run(ENGINE_FLOW(ENGINE_FLOW::OPTIONS{true, nullptr}), design,
                                          DESIGN_FILE_NAME, options);
    return written_report(model, format, options);
}

std::string piped_report(const std::string& text, REPORT_FORMAT format,
                         const REPORT_OPTIONS& options, const CUT& cut)
{
    // The same options go to the builder, through piped(), and to the writer. Both must have them
    // for the report to match the one written from the model.
    return piped(text, cut, true, options, [&](REPORT_OUTPUT& output, const DESIGN_UNITS& units) {
        return make_report_writer(format, output, options, units);
    });
}

struct READER_ASKS
{
    const char* m_name;
    REPORT_OPTIONS m_options;
};

REPORT_OPTIONS with_detail()
{
    REPORT_OPTIONS options;
    options.m_detail = true;
    return options;
}

REPORT_OPTIONS with_instances()
{
    REPORT_OPTIONS options;
    // Two instance patterns are given, and m_detail keeps its default, so detail is asked for by
    // instance rather than for the whole design.
    options.m_instances = {"top/hssi_1*", "top/pcie_2*"};
    options.m_top = 3;
    return options;
}

TEST(DesignPipeline, WritesTheWholeRunsReportByteForByte)
{
    const std::string text = generated_design(13, 400);
    const READER_ASKS asks[] = {
        {"the defaults", REPORT_OPTIONS{}},
        {"every element's detail", with_detail()},
        {"some elements' detail and the three highest", with_instances()},
    };
    // A chunk's text that passes its bound in memory goes on in a file: at
    // once with a bound of 1 byte, part way with about two blocks' text.
    const CUT cuts[] = {{1, 1},
                        {1, DESIGN_PIPELINE::DEFAULT_CHUNK_BYTES},
                        {2, 2000},
                        {8, 1000},
                        {8, 20000},
                        {1, 20000, 1},
                        {8, 20000, 1},
                        {1, 20000, 25'000},
                        {8, 40000, 25'000}};
    // The formats come from the program's own list, so a format added there is tested without a
    // change here. The dereference below relies on report_format_from_name() knowing each listed
    // name.
    for (const std::string& name : report_format_names()) {
        const REPORT_FORMAT format = *report_format_from_name(name);
        for (const READER_ASKS& ask : asks) {
            SCOPED_TRACE(fmt::format("{}, {}", name, ask.m_name));
            const std::string expected = whole_report(text, format, ask.m_options);
            // A report of some size is required first, so that two empty or nearly empty reports
            // cannot pass as equal.
            ASSERT_GT(expected.size(), 1000U);
            for (const CUT& cut : cuts) {
                SCOPED_TRACE(cut_name(cut));
                EXPECT_EQ(piped_report(text, format, ask.m_options, cut), expected);
            }
        }
    }
}

// With no blocks there are no records to lay out, so this covers what the writer puts in the
// report around them. Two jobs are used, so the threads must also finish when no block comes.
TEST(DesignPipeline, WritesTheReportOfADesignWithoutBlocks)
{
    const std::string text = R"({"format_version": 1, "description": "none", "blocks": []})";
    for (const std::string& name : report_format_names()) {
        SCOPED_TRACE(name);
        const REPORT_FORMAT format = *report_format_from_name(name);
        EXPECT_EQ(piped_report(text, format, REPORT_OPTIONS{}, CUT{2, 10}),
                  whole_report(text, format, REPORT_OPTIONS{}));
    }
}

} // namespace
} // namespace pe_kv_host
