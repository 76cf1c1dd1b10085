// The writers of every format, as the run feeds them: each block as it
// completes, then the model's sums; what each shows of texts that a
// design may hold, of powers left out and of overflows.
#include "reference_host/report/report_format.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "reference_host/design/design_loader.h"
#include "reference_host/report/report_builder.h"
#include "reference_host/report/text_report.h"
#include "tests/reference_host/report/report_test_support.h"
#include "tests/support/temporary_folder.h"

namespace pe_kv_host {
namespace {

using testing::HasSubstr;
using testing::Not;

// Every format, from the program's own table.
std::vector<REPORT_FORMAT> every_format()
{
    std::vector<REPORT_FORMAT> formats;
    for (const std::string& name : report_format_names()) {
        // A name taken from the table is expected to resolve, so the optional is not checked. A
        // format added to the table joins every test that loops over FORMATS.
        formats.push_back(*report_format_from_name(name));
    }
    return formats;
}

const std::vector<REPORT_FORMAT> FORMATS = every_format();

// Three blocks: one with an element that fails in annotate_toggle_rate,
// whose power is then never scaled, and one whose power overflows in the
// scaling; the names hold what a terminal, a page and a CSV reader each
// take for more than text.
const char* const DESIGN_TEXT = R"({"format_version": 2, "units": {"power": "mW"}, "blocks": [
    {"instance": "top/\u001b[2J<b>x</b>&\"q\",y\nz", "top_level_kind": 8292,
     "defaults": {"vid_bin": true, "vid_max_voltage": 900, "supplies": {"3030": 800}},
     "top_level": {"power": {"3030": 1.5e308}},
     "sub_blocks": [{"kind": 8318, "port_attr_map": {"ports": []}, "power": {"3030": 2.0}},
                    {"kind": 8324, "power": {"3030": 4.0}}]},
    {"instance": "top/pcie/zeb_0", "top_level_kind": 8809,
     "sub_blocks": [{"kind": 9522, "instance_path": "top/pcie/zeb_0/\u009b1m",
                     "port_attr_map": {"ports": []}, "power": {"3030": 0.25, "4001": 1}}]},
    {"instance": "top/mem/duv_0/port_0", "top_level_kind": 15723}],
    "description": "A design\u0007 to try the writers"})";

// Parses afresh on each call, so no test sees a design that another has used. The reports number
// its elements from 1 in design order, each block's top level first: #1 to #3 are in the first
// block, #4 and #5 in the second, #6 in the third.
DESIGN design()
{
    return parse_design(DESIGN_TEXT, "design.json");
}

std::string report(REPORT_FORMAT format, const REPORT_OPTIONS& options = {})
{
    // The file name holds an escape character, so that the heading is tried too. The literal is
    // split because a hex escape takes in every hex digit after it: unsplit, the "de" of "design"
    // would become part of the number.
    const REPORT_MODEL model =
        report_run(ENGINE_FLOW(ENGINE_FLOW::OPTIONS{true, nullptr}), design(),
                   "designs/\x1b"
                   "design.json",
                   options);
    return written_report(model, format, options);
}

// Fed as a streamed run feeds it: each block once complete, then a model
// that holds no block's records, only sums and the elements it lists.
std::string streamed_report(REPORT_FORMAT format, const REPORT_OPTIONS& options = {})
{
    // Kept in a variable for the whole run, because the writer takes its units and the element
    // callback below tells its blocks apart by address.
    const DESIGN streamed = design();
    return written([&](REPORT_OUTPUT& output) {
        const std::unique_ptr<REPORT_WRITER> writer =
            make_report_writer(format, output, options, streamed.m_units);
        writer->begin();
        REPORT_BODY body(output, writer->body_rules());
        REPORT_BUILDER builder(options);
        builder.set_heading(REPORT_HEADING{"designs/\x1b"
                                           "design.json",
                                           streamed.m_description, streamed.m_units});
        // The sink has to be in place before the run starts, or blocks that complete early would
        // miss it. Each block gets a text of its own, laid out as a list of one block and added to
        // the body at once, so the block need not outlive the call.
        builder.set_block_sink([&](const REPORT_BLOCK& block) {
            CHUNK_TEXT text;
            writer->write_blocks(BLOCK_LIST{&block}, text);
            body.add(text);
        });
        const DESIGN_BLOCK* current = nullptr;
        ENGINE_FLOW(ENGINE_FLOW::OPTIONS{true, nullptr})
            .run(streamed, [&](const DESIGN_BLOCK& block, ELEMENT_RECORD record) {
                // Elements arrive without a sign that a new block begins, so a change of address
                // marks it. Comparing addresses rather than instance names keeps two blocks apart
                // even if they share a name.
                if (&block != current) {
                    builder.begin_block(block.m_instance, block.m_class);
                    current = &block;
                }
                builder.add(std::move(record));
            });
        // No begin_block follows the last block, so finish is the only call left that can tell the
        // builder that it is complete. It therefore comes before the writer's finish, which ends
        // the body.
        const REPORT_MODEL model = builder.finish();
        // Shows that the blocks in the output came through the sink: the writer cannot have taken
        // them from the model.
        EXPECT_TRUE(model.blocks().empty());
        writer->finish(model, body);
    });
}

TEST(ReportWriters, WriteTheSameWhenFedBlockByBlockWithoutTheRecordsKept)
{
    REPORT_OPTIONS selecting;
    selecting.m_instances = {"top/pcie/*"};
    REPORT_OPTIONS everything;
    everything.m_detail = true;
    everything.m_top = 1;
    for (const REPORT_FORMAT format : FORMATS) {
        for (const REPORT_OPTIONS& options : {REPORT_OPTIONS{}, selecting, everything}) {
            SCOPED_TRACE(testing::Message()
                         << static_cast<int>(format) << " top " << options.m_top);
            const std::string whole = report(format, options);
            // Without this, a format that wrote nothing in both runs would pass the comparison.
            EXPECT_FALSE(whole.empty());
            EXPECT_EQ(streamed_report(format, options), whole);
        }
    }
}

// The design's long paths are set aside in a temporary file and read back
// where a report shows them: every format writes the same as when they are
// held in memory (where no temporary file can be made), whatever is cut of
// them. The paths hold what a writer escapes, a character of several bytes
// where the cut falls, and levels that differ in their last byte only.
TEST(ReportWriters, WriteTheSameWhetherLongPathsAreSetAsideOrHeld)
{
    // The stem has no slash at its end, so the first letter of each ending joins the long level:
    // the six blocks fall under four second levels that differ only in a final a, b, c or d.
    const std::string stem = "top/" + std::string(70 * 1024, 'i');
    std::string blocks;
    // The doubled backslashes leave JSON escapes for the parser to decode. The third path ends in
    // a character of two bytes, one of three and 56 of one, 61 in all, so a cut that kept the last
    // 57, 58 or 60 bytes would split a character.
    const std::string ends[] = {"a/\\u001b[2J<b>x</b>&\\\"q\\\"",
                                "a/y",
                                "b/\\u00e9\\u20ac" + std::string(56, 'e'),
                                "b/z",
                                "c",
                                "d"};
    for (const std::string& end : ends) {
        blocks += blocks.empty() ? "" : ",";
        // Doubled braces come out of fmt as single ones; the two plain pairs take the stem and the
        // ending.
        blocks += fmt::format(R"({{"instance": "{}{}", "top_level_kind": 8809,
            "top_level": {{"power": {{"3030": 0.5}}}}}})",
                              stem, end);
    }
    const std::string text = fmt::format(
        R"({{"format_version": 2, "units": {{"power": "mW"}}, "blocks": [{}]}})", blocks);
    const DESIGN long_paths = parse_design(text, "design.json");
    // Builds the model anew on each call, so that a call made after TMPDIR has changed runs under
    // the new setting.
    const auto model = [&](const REPORT_OPTIONS& options) {
        return report_run(ENGINE_FLOW(ENGINE_FLOW::OPTIONS{true, nullptr}), long_paths,
                          "design.json", options);
    };
    REPORT_OPTIONS deep;
    deep.m_depth = 3;
    deep.m_top = 1;
    REPORT_OPTIONS everything;
    everything.m_detail = true;
    // Of the six paths only the one ending in a/y fits this pattern.
    everything.m_instances = {"top/*/y"};
    const pe_kv_test::TEMPORARY_FOLDER folder("pe_kv_report_writers_test");
    for (const REPORT_OPTIONS& options : {REPORT_OPTIONS{}, deep, everything}) {
        SCOPED_TRACE(testing::Message() << "depth " << options.m_depth << " top " << options.m_top);
        // Has to be built while TMPDIR still names a usable place. The checks that follow make
        // sure that its paths really were set aside; otherwise the comparison below would set two
        // held models side by side.
        const REPORT_MODEL set_aside = model(options);
        ASSERT_GT(set_aside.hierarchy().size(), 1U);
        EXPECT_FALSE(set_aside.hierarchy()[1].m_path.held());
        ASSERT_FALSE(set_aside.highest_blocks().empty());
        EXPECT_FALSE(set_aside.highest_blocks().front().m_instance.held());
        ASSERT_FALSE(set_aside.highest_elements().empty());
        EXPECT_FALSE(set_aside.highest_elements().front().m_path.held());
        const char* const before = std::getenv("TMPDIR");
        // Copied into a string of its own, because the pointer from getenv may no longer be valid
        // after setenv.
        const std::string restore = before != nullptr ? before : "";
        // The folder exists but nothing creates "missing" in it, so a temporary file cannot be
        // opened there.
        ASSERT_EQ(setenv("TMPDIR", (folder.path() / "missing").c_str(), 1), 0);
        const REPORT_MODEL held = model(options);
        // TMPDIR is put back before the next assertion, which could leave the test early and pass
        // the broken setting on to later tests. A variable that was unset is unset again rather
        // than left empty.
        if (before != nullptr) {
            setenv("TMPDIR", restore.c_str(), 1);
        } else {
            unsetenv("TMPDIR");
        }
        ASSERT_TRUE(held.hierarchy()[1].m_path.held());
        for (const REPORT_FORMAT format : FORMATS) {
            SCOPED_TRACE(static_cast<int>(format));
            const std::string expected = written_report(held, format, options);
            EXPECT_FALSE(expected.empty());
            // Compared inside EXPECT_TRUE, so that a failure does not print texts holding paths of
            // 70 KiB.
            EXPECT_TRUE(written_report(set_aside, format, options) == expected);
        }
    }
}

TEST(ReportWriters, NoFormatLetsAControlCharacterOrMarkupThrough)
{
    REPORT_OPTIONS everything;
    everything.m_detail = true;
    const std::string text = report(REPORT_FORMAT::TEXT, everything);
    EXPECT_TRUE(std::none_of(text.begin(), text.end(), [](char c) {
        // Where char is signed, a byte of 0x80 or more is negative and would count as below 0x20,
        // so the bytes of any longer UTF-8 character would fail the check.
        const auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && c != '\n') || byte == 0x7F;
    }));
    // U+009B is a control character too, but its two UTF-8 bytes both lie above 0x7F, where the
    // check by bytes does not see them.
    EXPECT_THAT(text, Not(HasSubstr("\xc2\x9b")));
    EXPECT_THAT(text, HasSubstr("block top/\\u001B[2J<b>x</b>&\"q\",y\\nz\n"));
    EXPECT_THAT(text, HasSubstr("description   A design\\u0007 to try the writers\n"));
    EXPECT_THAT(text, HasSubstr("top/pcie/zeb_0/\\u009B1m"));

    const std::string html = report(REPORT_FORMAT::HTML, everything);
    EXPECT_THAT(html, Not(HasSubstr("<b>")));
    EXPECT_THAT(html, Not(HasSubstr("\x1b")));
    EXPECT_THAT(html, HasSubstr("top/\\u001B[2J&lt;b&gt;x&lt;/b&gt;&amp;&quot;q&quot;,y\\nz"));
    EXPECT_THAT(html, Not(HasSubstr("://"))) << "nothing to fetch";

    // The CSV keeps the texts, quoted where RFC 4180 says, and marks those
    // that a terminal would obey, exactly undoably.
    const std::string csv = report(REPORT_FORMAT::CSV);
    EXPECT_THAT(csv, Not(HasSubstr("\x1b")));
    EXPECT_THAT(csv, Not(HasSubstr("\xc2\x9b")));
    // The quotes inside the field are doubled and its line break stays a real one, which the outer
    // quotes allow. The apostrophe in front marks a text in which an escape was written out.
    EXPECT_THAT(csv, HasSubstr("\r\n1,\"'top/\\u001B[2J<b>x</b>&\"\"q\"\",y\nz\","));
    // This path has no comma, quote or line break, so it carries the apostrophe but no quotes
    // around it.
    EXPECT_THAT(csv, HasSubstr(",'top/pcie/zeb_0/\\u009B1m,"));
}

TEST(ReportWriters, EveryFormatTellsAnOverflowFromAPowerLeftOut)
{
    const nlohmann::json json = nlohmann::json::parse(report(REPORT_FORMAT::JSON));
    EXPECT_EQ(json["overflows"], 1);
    // The first block's top level, whose 1.5e308 is still finite: a factor above about 1.2 takes
    // it past the largest double, near 1.8e308.
    const nlohmann::json& top_level = json["elements"][0]["power"][0];
    EXPECT_EQ(top_level["state"], "overflow");
    EXPECT_TRUE(top_level["after"].is_null());
    EXPECT_EQ(json["elements"][2]["power"][0]["state"], "not_scaled");
    const nlohmann::json& rail = json["totals"][0];
    EXPECT_EQ(rail["rail"], 3030);
    // Rail 3030 has four powers in the design, and each is counted once: 2.0 and 0.25 are scaled,
    // 4.0 is left out and 1.5e308 overflows.
    EXPECT_EQ(rail["elements"], 2) << "the scaled powers of 2.0 and 0.25";
    EXPECT_EQ(rail["left_out"], 1);
    EXPECT_EQ(rail["overflowed"], 1);
    EXPECT_EQ(rail["sum_overflowed"], false);
    EXPECT_EQ(json["design"]["units"]["power"], "mW");
    // The design declares a unit for power only, so voltage is the one that is assumed.
    EXPECT_EQ(json["design"]["units"]["assumed"], nlohmann::json::array({"voltage"}));

    const std::string text = report(REPORT_FORMAT::TEXT);
    EXPECT_THAT(text, HasSubstr("left out  overflowed"));
    EXPECT_THAT(text, HasSubstr("The sums leave out 1 power whose scaling did not complete"));
    EXPECT_THAT(text, HasSubstr("The sums leave out 1 power whose scaling overflowed"));
    EXPECT_THAT(text, HasSubstr("power unit    mW, as the design declares\n"));
    EXPECT_THAT(text, HasSubstr("voltage unit  mV, assumed: the design declares none\n"));
    // The text turns the design's milliwatts into watts, 1.5e308 mW being 1.5e305 W, whereas the
    // CSV below keeps the number and the unit as declared.
    EXPECT_THAT(text, HasSubstr("3030  1.500e305 W  overflow       -  -\n"));

    const std::string csv = report(REPORT_FORMAT::CSV);
    EXPECT_THAT(csv, HasSubstr(",3030,overflow,1.5e+308,,,mW,,,,800,900\r\n"));
    // The position is that of the failing element's opening brace in DESIGN_TEXT, on its sixth
    // line after 20 characters. Laying that literal out differently changes the numbers expected
    // here.
    EXPECT_THAT(csv, HasSubstr(",3030,not_scaled,4,,,mW,\"line 6, column 21, "
                               "/blocks/0/sub_blocks/1\",,,800,900\r\n"));

    const std::string html = report(REPORT_FORMAT::HTML);
    EXPECT_THAT(html, HasSubstr("The sums leave out 1 power whose scaling overflowed"));
    // 1e999 is beyond the range of a double and reads back as infinity, so the cell still has a
    // numeric value, above every finite one.
    EXPECT_THAT(html, HasSubstr("data-v=\"1e999\">overflow</td>"));
}

TEST(ReportWriters, TheTextShowsTheDetailOfWhatNeedsAttentionAndOfWhatIsAskedFor)
{
    const auto details = [](const std::string& text) {
        std::vector<std::string> headers;
        std::size_t at = 0;
        // A section's header starts a line with # and a number. For "\n#3 " found at `at`, the
        // text from at + 1 up to the space is "#3"; stepping `at` on by one keeps the next search
        // from finding the same header again.
        while ((at = text.find("\n#", at)) != std::string::npos) {
            headers.push_back(text.substr(at + 1, text.find(' ', at) - at - 1));
            ++at;
        }
        return headers;
    };
    // The overflow (#1) and the internal errors (#3, #5).
    EXPECT_EQ(details(report(REPORT_FORMAT::TEXT)), (std::vector<std::string>{"#1", "#3", "#5"}));
    REPORT_OPTIONS selecting;
    selecting.m_instances = {"top/pcie/zeb_0", "top/mem/*"};
    // The patterns add to the flagged elements instead of replacing them: #4 and #6 join, while
    // #2, neither flagged nor selected, stays out.
    EXPECT_EQ(details(report(REPORT_FORMAT::TEXT, selecting)),
              (std::vector<std::string>{"#1", "#3", "#4", "#5", "#6"}));
    REPORT_OPTIONS everything;
    everything.m_detail = true;
    EXPECT_EQ(details(report(REPORT_FORMAT::TEXT, everything)).size(), 6U);
}

TEST(ReportWriters, TheTextCutsTheDetailOfManyFailuresAndSaysHowManyMore)
{
    std::string json = R"({"format_version": 1, "blocks": [{"instance": "top/a",
        "top_level_kind": 8292, "sub_blocks": [)";
    // Twenty more than are shown, so that the remainder in the message is known. The texts
    // expected below spell out a total of 120, which holds only while FLAGGED_LIMIT is 100.
    const std::size_t failing = ELEMENT_CHOICE::FLAGGED_LIMIT + 20;
    for (std::size_t index = 0; index < failing; ++index) {
        json += index == 0 ? "" : ",";
        json += R"({"kind": 8324})";
    }
    json += "]}]}";
    const REPORT_MODEL model =
        report_run(ENGINE_FLOW(ENGINE_FLOW::OPTIONS{true, nullptr}), parse_design(json, "d.json"));
    const std::string text = written_report(model, REPORT_FORMAT::TEXT, REPORT_OPTIONS{});
    std::size_t sections = 0;
    for (std::size_t at = 0; (at = text.find("\n#", at)) != std::string::npos; ++at) {
        ++sections;
    }
    EXPECT_EQ(sections, ELEMENT_CHOICE::FLAGGED_LIMIT);
    EXPECT_THAT(text, HasSubstr("and 20 more with an internal error or an overflow, not shown"));
    EXPECT_THAT(text, HasSubstr("Internal errors by check: 120 elements"));
    // The first failure is #2 because the block's top level takes #1 and does not fail.
    EXPECT_THAT(text, HasSubstr("       120     #2  annotate_toggle_rate  PE_KV: "));
}

} // namespace
} // namespace pe_kv_host
