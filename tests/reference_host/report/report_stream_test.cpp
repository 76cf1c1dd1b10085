// The report of a design streamed in chunks, on one thread or several, is
// byte for byte the report of the whole design's run, in every format and
// for what a reader asks to see. Run under ThreadSanitizer by the tsan
// preset.
#include "reference_host/report/report_stream.h"

#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "reference_host/design/design_loader.h"
#include "reference_host/design/design_reader.h"
#include "reference_host/flow/engine_flow.h"
#include "reference_host/flow/streaming_flow.h"
#include "reference_host/report/report_builder.h"
#include "reference_host/report/report_format.h"
#include "tests/reference_host/report/report_test_support.h"
#include "tests/support/generated_design.h"

namespace pe_kv_host {
namespace {

// Both runs have to name the design alike: whole_report passes this name to report_run and
// streamed_report puts it in the heading, so a different name on one side could show up as a
// difference between the reports.
const char* const DESIGN_FILE_NAME = "design.json";

// The report of the whole design's run, written from the model at the end.
std::string whole_report(const std::string& text, REPORT_FORMAT format,
                         const REPORT_OPTIONS& options)
{
    const DESIGN design = parse_design(text, DESIGN_FILE_NAME);
    const REPORT_MODEL model = report_run(ENGINE_FLOW(ENGINE_FLOW::OPTIONS{true, nullptr}), design,
                                          DESIGN_FILE_NAME, options);
    return written_report(model, format, options);
}

// Pulls the blocks out of the text one at a time instead of parsing it whole, and returns what the
// stream wrote. The input, the reader and the stream live inside the lambda, so they are gone
// before `written` flushes the output and reads it back.
std::string streamed_report(const std::string& text, REPORT_FORMAT format,
                            const REPORT_OPTIONS& options, unsigned jobs,
                            std::size_t chunk_elements,
                            std::size_t laid_out_limit = REPORT_STREAM::DEFAULT_LAID_OUT_LIMIT)
{
    return written([&](REPORT_OUTPUT& output) {
        JSON_INPUT input(text);
        DESIGN_READER reader(input, DESIGN_FILE_NAME);
        REPORT_STREAM stream(format, output, options, laid_out_limit);
        STREAMING_FLOW(STREAMING_FLOW::OPTIONS{true, jobs, chunk_elements})
            .run(
                [&] {
                    std::optional<DESIGN_BLOCK> block = reader.next_block();
                    // The units are asked for only after next_block has returned, and again on
                    // every pull, so start has to bear repeated calls with the same units.
                    stream.start(reader.units());
                    return block;
                },
                stream);
        // A JSON object may hold its description after its blocks, so the heading is put together
        // only when the run has returned and the reader has gone through the text.
        stream.finish(REPORT_HEADING{DESIGN_FILE_NAME, reader.description(), reader.units()});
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
    options.m_instances = {"top/hssi_1*", "top/pcie_2*"};
    options.m_top = 3;
    return options;
}

TEST(ReportStream, WritesTheWholeRunsReportByteForByte)
{
    const std::string text = pe_kv_test::generated_design(13, 400);
    const READER_ASKS asks[] = {
        {"the defaults", REPORT_OPTIONS{}},
        {"every element's detail", with_detail()},
        {"some elements' detail and the three highest", with_instances()},
    };
    // A limit of 0 has every block written in turn; about two blocks' text
    // has a chunk's first blocks laid out apart and the rest in turn.
    constexpr std::size_t LIMIT = REPORT_STREAM::DEFAULT_LAID_OUT_LIMIT;
    // Each row gives the jobs, the elements to a chunk and the bytes that may be laid out apart.
    // With eight jobs and chunks of 3 elements, many small chunks can be ready out of order, and
    // none of that may show in the bytes.
    const struct
    {
        unsigned m_jobs;
        std::size_t m_chunk_elements;
        std::size_t m_laid_out_limit;
    } cuts[] = {{1, 1, LIMIT},   {1, STREAMING_FLOW::DEFAULT_CHUNK_ELEMENTS, LIMIT},
                {2, 5, LIMIT},   {8, 3, LIMIT},
                {8, 50, LIMIT},  {1, 50, 0},
                {8, 50, 0},      {1, 50, 25'000},
                {8, 100, 25'000}};
    for (const std::string& name : report_format_names()) {
        // The names come from the program's own table, so each is expected to resolve and the
        // optional is dereferenced unchecked.
        const REPORT_FORMAT format = *report_format_from_name(name);
        for (const READER_ASKS& ask : asks) {
            SCOPED_TRACE(fmt::format("{}, {}", name, ask.m_name));
            const std::string expected = whole_report(text, format, ask.m_options);
            // Two empty texts would compare equal, for instance if `written` could not open its
            // temporary file on either side. The floor of 1000 bytes rules that out.
            ASSERT_GT(expected.size(), 1000U);
            for (const auto& cut : cuts) {
                SCOPED_TRACE(fmt::format("jobs {}, chunks of {} elements, laid out up to {} bytes",
                                         cut.m_jobs, cut.m_chunk_elements, cut.m_laid_out_limit));
                EXPECT_EQ(streamed_report(text, format, ask.m_options, cut.m_jobs,
                                          cut.m_chunk_elements, cut.m_laid_out_limit),
                          expected);
            }
        }
    }
}

// With no block to pull, no element ever reaches the stream, so the report rests on start and
// finish alone. Two jobs are asked for although there is nothing to share out.
TEST(ReportStream, WritesTheReportOfADesignWithoutBlocks)
{
    const std::string text = R"({"format_version": 1, "description": "none", "blocks": []})";
    for (const std::string& name : report_format_names()) {
        SCOPED_TRACE(name);
        const REPORT_FORMAT format = *report_format_from_name(name);
        EXPECT_EQ(streamed_report(text, format, REPORT_OPTIONS{}, 2, 10),
                  whole_report(text, format, REPORT_OPTIONS{}));
    }
}

} // namespace
} // namespace pe_kv_host
