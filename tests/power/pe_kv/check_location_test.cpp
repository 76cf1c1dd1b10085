// Every check of a class reports its own class's file and a line where its
// condition, or its fixed text or format, is written: each check is made to
// fail through the stand-in host, and the reported line is looked up in the
// source. No line number is pinned, so a comment added above a check breaks
// nothing.
#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/element_test_support.h"

using namespace pe_kv_test;

namespace {

// The lines of a source file of the project, as the build found it.
std::vector<std::string> source_lines(const std::string& file)
{
    std::ifstream in(std::string(PE_KV_SOURCE_DIR) + "/" + file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// `text` with every run of blanks made one blank, and none at either end:
// how a stringized condition spells the blanks of its source.
std::string collapse_blanks(const std::string& text)
{
    std::string collapsed;
    for (const char character : text) {
        const bool blank = std::isspace(static_cast<unsigned char>(character)) != 0;
        if (!blank) {
            collapsed += character;
        } else if (!collapsed.empty() && collapsed.back() != ' ') {
            collapsed += ' ';
        }
    }
    if (!collapsed.empty() && collapsed.back() == ' ') {
        collapsed.pop_back();
    }
    return collapsed;
}

bool is_name_character(char character)
{
    return std::isalnum(static_cast<unsigned char>(character)) != 0 || character == '_';
}

// Whether line `number` (from 1) of `lines` holds `written`, whole, not as
// part of a longer name. Every check is written on one line: compilers differ
// in which line of a macro call over several lines they report.
testing::AssertionResult holds(const std::vector<std::string>& lines, int number,
                               const std::string& written)
{
    if (number < 1 || number > static_cast<int>(lines.size())) {
        return testing::AssertionFailure() << "no line " << number;
    }
    const std::string text = collapse_blanks(lines[static_cast<std::size_t>(number - 1)]);
    for (std::size_t found = text.find(written); found != std::string::npos;
         found = text.find(written, found + 1)) {
        const std::size_t end = found + written.size();
        const bool whole = (found == 0 || !is_name_character(text[found - 1]) ||
                            !is_name_character(written.front())) &&
                           (end == text.size() || !is_name_character(text[end]) ||
                            !is_name_character(written.back()));
        if (whole) {
            return testing::AssertionSuccess();
        }
    }
    return testing::AssertionFailure()
           << "line " << number << " does not hold \"" << written << "\": it reads \""
           << lines[static_cast<std::size_t>(number - 1)] << "\"";
}

// The lines of `lines` that make a report: every check and every fixed or
// formatted report of a class goes through one of these.
std::size_t report_sites(const std::vector<std::string>& lines)
{
    return static_cast<std::size_t>(
        std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.find("PE_KV_CHECK(") != std::string::npos ||
                   line.find("PE_KV_FAIL(") != std::string::npos ||
                   line.find("PE_KV_FAIL_KIND(") != std::string::npos;
        }));
}

// One check of a class, made to fail.
struct CHECK_CASE
{
    const char* m_what;
    // What the reported line must hold: the message as the check writes it,
    // or, for a message made of the element's kind text, its format.
    std::string m_written;
    std::function<void()> m_fail;
};

// Makes every case fail and looks its report up in the class's source. Every
// report site of the source must be reached, each from a line of its own.
void expect_checks_at_their_conditions(ELEMENT_CLASS element_class,
                                       const std::vector<CHECK_CASE>& cases)
{
    const std::string source = info(element_class).m_source;
    const std::vector<std::string> lines = source_lines(source);
    ASSERT_FALSE(lines.empty()) << "cannot read " << PE_KV_SOURCE_DIR << "/" << source;
    std::set<int> reported_lines;
    for (const CHECK_CASE& test_case : cases) {
        SCOPED_TRACE(std::string(info(element_class).m_name) + ": " + test_case.m_what);
        const std::optional<MSG_INTERNAL_ERROR> report = report_of(test_case.m_fail);
        ASSERT_TRUE(report.has_value()) << "nothing reported";
        EXPECT_EQ(report->module(), "PE_KV");
        EXPECT_EQ(report->file(), source);
        const std::size_t conversion = test_case.m_written.find("%s");
        if (conversion == std::string::npos) {
            EXPECT_EQ(report->message(), test_case.m_written);
        } else {
            // The kind text in place of the %s; the text itself is the
            // operations' tests' to check.
            const std::string prefix = test_case.m_written.substr(0, conversion);
            const std::string suffix = test_case.m_written.substr(conversion + 2);
            EXPECT_EQ(report->message().rfind(prefix, 0), 0U) << report->message();
            EXPECT_GE(report->message().size(), prefix.size() + suffix.size());
            EXPECT_EQ(report->message().substr(report->message().size() - suffix.size()), suffix);
        }
        EXPECT_TRUE(holds(lines, report->line(), test_case.m_written));
        EXPECT_TRUE(reported_lines.insert(report->line()).second)
            << "line " << report->line() << " is reported by another check too";
    }
    EXPECT_EQ(reported_lines.size(), report_sites(lines))
        << "the table does not reach every report of " << source;
}

GRX_MICRO_TNODES_ENUM other_top_level(ELEMENT_CLASS element_class)
{
    return element_class == ELEMENT_CLASS::ZEB ? GRX_MICRO_TNODES_Z1545A : GRX_MICRO_TNODES_Z1565A;
}

// A VID-binned sub-block element with the maximum VID voltage `vid_max` and,
// if given, the nominal voltage `nominal` of rail 8263; it scales that rail's
// power.
void scale_rail_8263(ELEMENT_CLASS element_class, int vid_max, std::optional<int> nominal)
{
    BLOCK block(element_class);
    const std::unique_ptr<PE> element = block.sub_block(mapped_kind(element_class));
    element->set_vid_bin(true);
    element->set_vid_max_voltage(vid_max);
    if (nominal.has_value()) {
        element->set_power_supply_voltage(kind(8263), *nominal);
    }
    double power = 1.0;
    element->scale_dynamic_power_at_vid_max(kind(8263), power);
}

// The checks that every class makes: construction, the two annotations, the
// port-map walk and the scaling.
std::vector<CHECK_CASE> shared_cases(ELEMENT_CLASS element_class, const char* power_format,
                                     const char* top_level_condition)
{
    const ELEMENT_CLASS c = element_class;
    return {
        {"another class's top-level kind", top_level_condition,
         [c] { BLOCK block(c, "top/a/b/pair_1/ch_0", other_top_level(c)); }},
        {"annotate_power of an unhandled kind", power_format,
         [c] {
             BLOCK block(c);
             block.sub_block(kind(1))->annotate_power();
         }},
        {"annotate_toggle_rate of an unhandled kind",
         "Unhandled POWER_ELEMENT type in annotate_toggle_rate",
         [c] {
             BLOCK block(c);
             annotate_toggle_rate(c, *block.sub_block(kind(1)));
         }},
        {"no port attribute map", "port_attr_map_root",
         [c] {
             BLOCK block(c);
             annotate_toggle_rate(c, *block.sub_block(mapped_kind(c)));
         }},
        {"more ports than port names", "m_bcm_port_names.size() == children.size()",
         [c] {
             MAPPED_ELEMENT mapped(c, {{kind(10), {kind(101)}}});
             mapped.m_element->set_bcm_port_names({});
             mapped.annotate();
         }},
        {"a port without its attribute node", "attribute_children.size() == 1",
         [c] {
             MAPPED_ELEMENT(c, {{kind(10), {}}}).annotate();
         }},
        {"a clock attribute without a value", "!clk_freq_str.empty()",
         [c] {
             MAPPED_ELEMENT(c, {{kind(10), {kind(150)}}}).annotate();
         }},
        {"a get_vexo_info of an unhandled kind", "Unhandled POWER_ELEMENT type in get_vexo_info",
         [c] {
             EXPORTING_ELEMENT exporting(c);
             const std::unique_ptr<PE> element = exporting.m_block.sub_block(kind(1));
             element->get_vexo_info(exporting.m_report_info, exporting.m_values);
         }},
        {"a failed base export", "ret_val",
         [c] {
             EXPORTING_ELEMENT exporting(c);
             exporting.m_element->set_base_vexo_result(false);
             exporting.export_info();
         }},
        {"a rail without a nominal voltage", "power_supply_iter != m_power_supply_voltages.end()",
         [c] { scale_rail_8263(c, 900, std::nullopt); }},
        {"no maximum VID voltage", "m_vid_max_voltage > 0.0", [c] { scale_rail_8263(c, 0, 800); }},
        {"a nominal voltage of 0", "nominal_voltage > 0.0", [c] { scale_rail_8263(c, 900, 0); }},
    };
}

// get_vexo_info of the class's exporting element, with the instance path
// `path` and the block attributes `attributes` set.
std::function<void()>
export_with(ELEMENT_CLASS element_class, const std::string& path,
            const std::vector<std::pair<std::string, std::string>>& attributes = {})
{
    return [=] {
        EXPORTING_ELEMENT exporting(element_class, path);
        for (const auto& [name, value] : attributes) {
            exporting.m_block.top().set_attribute_value(name, value);
        }
        exporting.export_info();
    };
}

} // namespace

TEST(CheckLocation, EveryVoska3CheckReportsTheLineOfItsCondition)
{
    const ELEMENT_CLASS c = ELEMENT_CLASS::VOSKA3;
    std::vector<CHECK_CASE> cases =
        shared_cases(c, "PE_VOSKA : Unhandled power element type in annotate_power: %s.",
                     "m_top_level_type == GRX_MICRO_TNODES_Z1545A");
    const std::string path = "top/a/b/pair_1/ch_0";
    const std::vector<CHECK_CASE> own = {
        {"no CSR power mode", "!op_mode.empty()", export_with(c, path, {{"powermode_ac_csr", ""}})},
        {"no BTI protection", "!bti_enabled.empty()",
         export_with(c, path, {{"bti_protected", ""}})},
        {"a path of four segments", "instance_path_nodes.size() == 5",
         export_with(c, "a/b/pair_1/ch_0")},
        {"a segment without an id",
         "delimiter_index != std::string::npos && delimiter_index + 1 < instance_name.length()",
         export_with(c, "top/a/b/pair/ch_0")},
        {"an id that is not a number",
         "instance_id_str.find_first_not_of(\"0123456789\") == std::string::npos",
         export_with(c, "top/a/b/pair_x/ch_0")},
        {"channel 24", "ch_location < 24", export_with(c, "top/a/b/pair_12/ch_0")},
    };
    cases.insert(cases.end(), own.begin(), own.end());
    expect_checks_at_their_conditions(c, cases);
}

TEST(CheckLocation, EveryZebCheckReportsTheLineOfItsCondition)
{
    const ELEMENT_CLASS c = ELEMENT_CLASS::ZEB;
    std::vector<CHECK_CASE> cases =
        shared_cases(c, "PE_KV_ZEB : Unhandled power element type in annotate_power: %s.",
                     "m_top_level_type == GRX_MICRO_TNODES_Z1565A");
    cases.push_back(
        {"no power mode", "!op_mode.empty()", export_with(c, "", {{"powermode_ac", ""}})});
    expect_checks_at_their_conditions(c, cases);
}

TEST(CheckLocation, EveryDuvCheckReportsTheLineOfItsCondition)
{
    const ELEMENT_CLASS c = ELEMENT_CLASS::DUV;
    std::vector<CHECK_CASE> cases =
        shared_cases(c, "PE_KV_DUV : Unhandled power element type in annotate_power: %s.",
                     "m_top_level_type == GRX_MICRO_TNODES_Z8889A || m_top_level_type == "
                     "GRX_MICRO_TNODES_Z8889B");
    cases.push_back({"an empty path", "!m_instance_path.empty()", export_with(c, "")});
    cases.push_back(
        {"port 4", "port_id_int >=0 && port_id_int <= 3", export_with(c, "top/a/duv_port_4")});
    expect_checks_at_their_conditions(c, cases);
}
