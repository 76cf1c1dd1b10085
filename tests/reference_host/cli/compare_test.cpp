// `pe-kv-host compare` as a user runs it: reports that differ in one way
// each from a run of the example, and what compare says of them.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <sys/wait.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/program_run.h"
#include "tests/support/temporary_folder.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using pe_kv_test::quoted;
using pe_kv_test::read_text;
using pe_kv_test::RUN;
using pe_kv_test::write_text;
using testing::HasSubstr;
using testing::Not;

// One run of the example serves the whole suite: its report is kept as base.json and, parsed, in
// s_base. A test copies s_base, changes the copy, writes it as a new report and runs compare on
// the two files. Both forms of the base must stay as they are, since later tests start from them.
// Each call of run() writes to the same two capture files, so the runs have to follow one another.
class CompareTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_folder = new pe_kv_test::TEMPORARY_FOLDER("pe-kv-compare-test");
        const fs::path base = s_folder->path() / "base.json";
        const std::string command = quoted(PE_KV_HOST_EXECUTABLE) + " " +
                                    quoted(PE_KV_EXAMPLE_DESIGN) + " --format json --output " +
                                    quoted(base.string());
        // A failed run leaves the set-up here, before the report is read, as there may be no whole
        // file to parse.
        ASSERT_EQ(std::system(command.c_str()), 0);
        s_base = new json(json::parse(read_text(base)));
    }
    static void TearDownTestSuite()
    {
        // s_base is still null if the set-up stopped early; deleting a null pointer does nothing.
        delete s_base;
        delete s_folder;
    }

    // Runs pe-kv-host with `arguments`, the standard input from `input`
    // when given, its libraries first from `library_folder` when given.
    static RUN run(const std::vector<std::string>& arguments, const std::string& input = "",
                   const std::string& library_folder = "")
    {
        std::string command = quoted(PE_KV_HOST_EXECUTABLE);
        if (!library_folder.empty()) {
            // Put before the command so that the shell sets the variable for this program alone.
            // It has to happen before the pipe is added below, or the variable would go to cat
            // instead.
            command = "LD_LIBRARY_PATH=" + quoted(library_folder) + " " + command;
        }
        for (const std::string& argument : arguments) {
            command += " " + quoted(argument);
        }
        const fs::path out = s_folder->path() / "run.stdout";
        const fs::path err = s_folder->path() / "run.stderr";
        // Joined to the program before cat is put in front, so in a pipeline the redirections
        // still belong to pe-kv-host.
        command += " >" + quoted(out.string()) + " 2>" + quoted(err.string());
        if (!input.empty()) {
            // A pipe rather than "<": a redirected file could be rewound and read twice, a pipe
            // cannot, and ConvertsUnitsOnlyFromFiles is about such an input.
            command = "cat " + quoted(input) + " | " + command;
        } else {
            // Keeps a run that reads its standard input from waiting at a terminal.
            command += " </dev/null";
        }
        const int status = std::system(command.c_str());
        // A pipeline's status is that of its last command, so this is the status of pe-kv-host
        // with or without cat. -1 stands for a shell that did not exit normally and equals none of
        // the statuses that the tests expect.
        return RUN{WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_text(out), read_text(err)};
    }

    static std::string write_report(const std::string& name, const std::string& text)
    {
        // A file of the same name is written anew, which lets the tests use new.json again and
        // again; a path returned earlier then leads to the later text.
        const fs::path path = s_folder->path() / name;
        write_text(path, text);
        return path.string();
    }

    static std::string base_path() { return (s_folder->path() / "base.json").string(); }

    // The comparison that `compared` wrote as JSON, which must follow its
    // schema.
    static json comparison_of(const RUN& compared)
    {
        const fs::path path = s_folder->path() / "comparison.json";
        write_text(path, compared.m_stdout);
        // The validator's command goes in unquoted, so it may consist of a program and its
        // arguments. Its output is sent to the standard error, where it appears beside the test's
        // own messages.
        const std::string command =
            std::string(PE_KV_VALIDATE_COMPARE) + " " + quoted(path.string()) + " >&2";
        EXPECT_EQ(std::system(command.c_str()), 0) << "the comparison follows its schema";
        return json::parse(compared.m_stdout);
    }

    // Pointers, so that the suite's set-up and tear-down decide when the folder is made and
    // removed, not the program's static initialisation and exit.
    static pe_kv_test::TEMPORARY_FOLDER* s_folder;
    static json* s_base;
};

pe_kv_test::TEMPORARY_FOLDER* CompareTest::s_folder = nullptr;
json* CompareTest::s_base = nullptr;

// The element of the example with the most power entries.
json& busiest(json& report)
{
    // The report must have at least one element, as the pointer is dereferenced at the end. The
    // reference returned points into the report and is good only until its list of elements
    // changes.
    json* found = nullptr;
    for (json& element : report["elements"]) {
        // Strictly greater, so the first of several equals wins and repeated calls on copies of
        // one report pick the same element.
        if (found == nullptr || element["power"].size() > (*found)["power"].size()) {
            found = &element;
        }
    }
    return *found;
}

// The report as format version 1 wrote it: no states, no counts of the
// totals, no program or design, and every line indented.
json as_version_1(json report)
{
    // Works on its own copy, so the caller's report stays whole. The indentation is left to the
    // caller, which writes the result with dump(2).
    report["format_version"] = 1;
    for (json& element : report["elements"]) {
        for (json& power : element["power"]) {
            power.erase("state");
        }
    }
    for (json& total : report["totals"]) {
        total.erase("left_out");
        total.erase("overflowed");
        total.erase("sum_overflowed");
    }
    report.erase("overflows");
    report.erase("program");
    report.erase("design");
    return report;
}

// Every power of the report in another unit.
json in_unit(json report, const char* unit, double per_watt)
{
    for (json& element : report["elements"]) {
        for (json& power : element["power"]) {
            power["before"] = power["before"].get<double>() * per_watt;
            // An element that was not scaled has null here; asking it for a double would throw.
            // The factor is a ratio and needs no conversion.
            if (!power["after"].is_null()) {
                power["after"] = power["after"].get<double>() * per_watt;
            }
        }
    }
    // The unit is stated once for the whole report, so it must change together with the powers:
    // 0.34 W becomes 340 with the unit mW.
    report["design"]["units"]["power"] = unit;
    return report;
}

// One row of the table in cases(). m_lines stands last with a default value, so a row can leave it
// out.
struct CASE
{
    const char* m_name;
    // The new report from the old one; the old one is the example's report.
    std::function<std::string(const json&)> m_new;
    // Put after the two report paths on the command line.
    std::vector<std::string> m_options;
    // 0 when nothing differs beyond the tolerance, 1 when something does, 2 when the reports or
    // options cannot be used.
    int m_status;
    // Looked for in the standard output and the standard error joined together, so that results
    // and error messages can share one column.
    std::vector<std::string> m_says;
    std::vector<std::string> m_never_says;
    // The number of lines of standard output; 0: any.
    std::size_t m_lines = 0;
};

const std::vector<CASE>& cases()
{
    const auto dump = [](const json& report) { return report.dump(); };
    // Returns a function that adds `by` watts to the first power entry of the busiest element. The
    // inner lambda holds `by` by value because it outlives this call. An amount of 0.002 shows in
    // the text as "+2.000 mW".
    const auto element_after = [](double by) {
        return [by](const json& base) {
            json report = base;
            json& power = busiest(report)["power"][0];
            power["after"] = power["after"].get<double>() + by;
            return report.dump();
        };
    };
    // The tolerance rows show that a change must be within both limits when both are given: 0.0005
    // W passes --abs 0.001 alone, but with --rel 1e-6, which the text gives as 0.0001 %, it counts
    // as a change.
    static const std::vector<CASE> CASES = {
        {"identical", dump, {}, 0, {"no difference (13 elements)"}, {"rail"}, 1},
        {"identical_json_formats", dump, {"--format", "json"}, 0, {"\"differs\": false"}, {}, 0},
        {"beyond_tolerance",
         element_after(0.002),
         {"--abs", "0.001"},
         1,
         {"1 element changed", "+2.000 mW", "rail 3030: "},
         {"added", "removed"}},
        {"within_tolerance",
         element_after(0.0005),
         {"--abs", "0.001"},
         0,
         {"no difference"},
         {"changed"},
         1},
        {"within_abs_beyond_rel",
         element_after(0.0005),
         {"--abs", "0.001", "--rel", "1e-6"},
         1,
         {"1 element changed", "Tolerance: a change within 1.000 mW and 0.0001 %"},
         {}},
        {"added_and_removed",
         [](const json& base) {
             json report = base;
             json& elements = report["elements"];
             // Copied before the erase below, and given a path that no other element has, so that
             // it counts as added.
             json added = elements.back();
             added["instance_path"] = "top/new/path";
             // Index 1 is the element named in the expected text. The ones behind it move down a
             // place, so a comparison that paired elements by position would find far more than
             // one added and one removed.
             elements.erase(elements.begin() + 1);
             elements.push_back(added);
             return report.dump();
         },
         {},
         1,
         {"1 element added", "1 element removed", "added top/new/path",
          "removed top/hssi/voska3_0/pair_1/ch_0 kind 8332"},
         {}},
        {"internal_error_appears",
         [](const json& base) {
             json report = base;
             json& element = busiest(report);
             element["status"] = "internal_error";
             // The expected line is made of these members: the operation, then file and line, the
             // message, and the design's pointer with its line, 7. The module and the column do
             // not appear in it. The old side has no error and is shown as "none".
             element["internal_error"] = {
                 {"operation", "scale_dynamic_power_at_vid_max"},
                 {"module", "PE_KV"},
                 {"file", "power/pe_kv/pe_kv_voska3.cpp"},
                 {"line", 42},
                 {"message", "vid_max_voltage > 0"},
                 {"design", {{"pointer", "/blocks/0/sub_blocks/0"}, {"line", 7}, {"column", 9}}}};
             // Keeps the entries consistent with the failed status: the power before the scaling
             // stays, while the scaled power and its factor become null.
             for (json& power : element["power"]) {
                 power["state"] = "not_scaled";
                 power["after"] = nullptr;
                 power["factor"] = nullptr;
             }
             return report.dump();
         },
         {},
         1,
         {"1 internal error appeared", "status: ok -> internal_error",
          "none -> scale_dynamic_power_at_vid_max power/pe_kv/pe_kv_voska3.cpp:42: "
          "vid_max_voltage > 0 (design /blocks/0/sub_blocks/0, line 7)"},
         {}},
        {"report_entry_changes",
         [](const json& base) {
             json report = base;
             for (json& element : report["elements"]) {
                 // Elements without exported entries hold no object here. The first that does has
                 // channel "02" in the example, which the expected text quotes, and the break
                 // leaves it the only one changed.
                 if (element["vexo"].is_object()) {
                     element["vexo"]["element_entries"]["ch_location"] = "99";
                     break;
                 }
             }
             return report.dump();
         },
         {},
         1,
         {"report entry element_entries/ch_location: \"02\" -> \"99\""},
         {}},
        {"version_1_against_2",
         [](const json& base) { return as_version_1(base).dump(2); },
         {},
         0,
         {"(report format 1, W)", "no difference"},
         {}},
        {"version_1_with_a_change",
         [](const json& base) {
             json report = base;
             // "before" is among the members that as_version_1 keeps, so the change is still there
             // after the conversion.
             busiest(report)["power"][0]["before"] = 1.0;
             return as_version_1(report).dump(2);
         },
         {},
         1,
         {"1 element changed"},
         {}},
        {"units_converted",
         [](const json& base) { return in_unit(base, "mW", 1000.0).dump(); },
         {"--rel", "1e-12"},
         0,
         {"new powers converted from mW to W", "no difference"},
         {}},
        {"members_unknown_are_skipped",
         [](const json& base) {
             json report = base;
             // One unknown member at the top of the report and one in each element: both places
             // must skip what they do not know instead of refusing the report.
             report["hierarchy"] = json::array({{{"path", "top"}}});
             for (json& element : report["elements"]) {
                 element["design_location"] = {{"line", 3}};
             }
             return report.dump();
         },
         {},
         0,
         {"no difference"},
         {}},
        {"truncated",
         [](const json& base) { return base.dump(2).substr(0, 2000); },
         {},
         2,
         {"new.json:", "/elements/", "malformed JSON"},
         {}},
        {"not_json",
         [](const json&) { return std::string("hello\n"); },
         {},
         2,
         {"new.json:1:"},
         {}},
        {"not_a_report",
         [](const json&) { return std::string("{\"format_version\": 2, \"blocks\": []}"); },
         {},
         2,
         {"new.json: not a report of pe-kv-host"},
         {}},
        {"later_version",
         [](const json& base) {
             json report = base;
             report["format_version"] = 99;
             return report.dump();
         },
         {},
         2,
         {"new.json:1: /format_version: unsupported report format version 99"},
         {}},
        {"bad_tolerance", dump, {"--rel", "-1"}, 2, {"--rel"}, {}},
        {"instance_not_a_pattern", dump, {"--instance", "top/["}, 2, {"not a valid pattern"}, {}},
        {"instance_selects_one_element",
         [](const json& base) {
             // All the powers are doubled, in the elements outside top/pcie as well, so it is the
             // option alone that keeps top/hssi and top/mem out of the output. The sum of the
             // selected elements goes from 340.0 mW to 680.0 mW.
             json report = base;
             for (json& element : report["elements"]) {
                 for (json& power : element["power"]) {
                     power["before"] = power["before"].get<double>() * 2;
                 }
             }
             return report.dump();
         },
         {"--instance", "top/pcie/*"},
         1,
         {"the elements that --instance top/pcie/* selects; 2 elements changed",
          "before the scaling 340.0 mW -> 680.0 mW", "top/pcie/zeb_0"},
         {"top/hssi", "top/mem"}},
        {"instance_selects_nothing",
         dump,
         {"--instance", "nowhere/*"},
         2,
         {"--instance nowhere/*: selects no element"},
         {}},
    };
    return CASES;
}

TEST_F(CompareTest, SaysWhatChangedWithItsExitStatus)
{
    for (const CASE& test : cases()) {
        SCOPED_TRACE(test.m_name);
        // m_new takes the shared base as const and changes a copy, so the order of the rows does
        // not matter.
        const std::string new_report = write_report("new.json", test.m_new(*s_base));
        std::vector<std::string> arguments = {"compare", base_path(), new_report};
        arguments.insert(arguments.end(), test.m_options.begin(), test.m_options.end());
        const RUN result = run(arguments);
        EXPECT_EQ(result.m_status, test.m_status) << result.m_stdout << result.m_stderr;
        const std::string said = result.m_stdout + result.m_stderr;
        for (const std::string& text : test.m_says) {
            EXPECT_THAT(said, HasSubstr(text));
        }
        for (const std::string& text : test.m_never_says) {
            EXPECT_THAT(said, Not(HasSubstr(text)));
        }
        if (test.m_lines != 0) {
            // Counts the standard output alone, so a message on the standard error does not
            // disturb the number.
            EXPECT_EQ(std::count(result.m_stdout.begin(), result.m_stdout.end(), '\n'),
                      static_cast<long>(test.m_lines))
                << result.m_stdout;
        }
    }
}

TEST_F(CompareTest, ListsTheLargestChangeFirstAndNoMoreThanTop)
{
    json report = *s_base;
    std::vector<std::string> paths;
    // Doubles with every element that has power: 0.001, 0.002, 0.004 and so on. The last element
    // in the report thus changes most and must be listed first, which a list left in the report's
    // order would get wrong.
    double by = 0.001;
    for (json& element : report["elements"]) {
        if (!element["power"].empty()) {
            element["power"][0]["after"] = element["power"][0]["after"].get<double>() + by;
            paths.push_back(element["instance_path"]);
            by *= 2;
        }
    }
    // With three or more changes, --top 2 has something to leave out.
    ASSERT_GE(paths.size(), 3U);
    const std::string new_report = write_report("new.json", report.dump());
    const RUN result = run({"compare", base_path(), new_report, "--format", "json", "--top", "2"});
    ASSERT_EQ(result.m_status, 1) << result.m_stderr;
    const json comparison = comparison_of(result);
    // The count covers all the changed elements, although the list below is cut to two.
    EXPECT_EQ(comparison["counts"]["changed"], paths.size());
    ASSERT_EQ(comparison["elements"].size(), 2U);
    EXPECT_GT(comparison["elements"][0]["magnitude"].get<double>(),
              comparison["elements"][1]["magnitude"].get<double>());
    EXPECT_EQ(comparison["elements"][0]["instance_path"], paths.back());
    // The sums are over every element, whatever the list holds.
    const double total = comparison["total"]["change"];
    // A geometric sum: for three elements 0.001 + 0.002 + 0.004 = 0.001 * (2^3 - 1) = 0.007. The
    // margin allows for rounding in the additions.
    EXPECT_NEAR(total, 0.001 * (std::pow(2.0, paths.size()) - 1), 1e-12);
}

TEST_F(CompareTest, ConvertsUnitsOnlyFromFiles)
{
    const std::string new_report = write_report("new.json", in_unit(*s_base, "uW", 1e6).dump());
    // "-" stands for the standard input, which run() feeds through a pipe. A difference of units
    // that is converted for a file, as in the row units_converted, must end with status 2 here,
    // with both units named.
    const RUN piped = run({"compare", base_path(), "-"}, new_report);
    EXPECT_EQ(piped.m_status, 2);
    EXPECT_THAT(piped.m_stderr, HasSubstr("the reports give powers in W and uW"));
}

TEST_F(CompareTest, WritesEveryFormatToItsOutput)
{
    const std::string new_report = write_report("new.json", [&] {
        json report = *s_base;
        busiest(report)["power"][0]["after"] = 1.0;
        return report.dump();
    }());
    for (const char* format : {"text", "json", "csv", "html"}) {
        SCOPED_TRACE(format);
        const fs::path output = s_folder->path() / (std::string("comparison.") + format);
        const RUN result = run(
            {"compare", base_path(), new_report, "--format", format, "--output", output.string()});
        // The status still tells that the reports differ when the comparison goes to a file, and
        // the standard output stays empty.
        EXPECT_EQ(result.m_status, 1) << result.m_stderr;
        EXPECT_EQ(result.m_stdout, "");
        const std::string text = read_text(output);
        EXPECT_THAT(text, HasSubstr("top/hssi/voska3_0/pair_1/ch_0"));
        // The search covers the whole document, markup included, so a word that merely contains
        // these letters, such as "info", would fail the test as well.
        EXPECT_THAT(text, Not(HasSubstr("inf")));
        EXPECT_THAT(text, Not(HasSubstr("nan")));
    }
    const std::string csv = read_text(s_folder->path() / "comparison.csv");
    EXPECT_THAT(csv, HasSubstr("rail,3030,,,,,true,"));
    const std::string html = read_text(s_folder->path() / "comparison.html");
    EXPECT_THAT(html, HasSubstr("<svg id=\"rail-chart\""));
    EXPECT_THAT(html, HasSubstr("<svg id=\"level-chart\""));
}

// Levels of long paths are set aside in a temporary file and read back where
// a comparison shows them: every format writes the same as when they are
// held in memory (where no temporary file can be made), and the JSON names
// each level by its whole path. The paths differ in their last byte only.
TEST_F(CompareTest, WritesTheSameWhetherLongLevelsAreSetAsideOrHeld)
{
    // The prefix is 4 + 71680 = 71684 bytes. Levels cut to a shorter name would all look alike, as
    // the letter that tells them apart comes after it.
    const std::string stem = "top/" + std::string(70 * 1024, 'i');
    const auto report_of = [&](const std::string& name, double last_power) {
        json design = {{"format_version", 1}, {"blocks", json::array()}};
        // Picked by letter below: 'a' - 'a' = 0 gives 1.0 and 'c' - 'a' = 2 gives last_power. Only
        // the third block therefore differs between the two reports.
        const double powers[] = {1.0, 2.0, last_power};
        for (const char end : {'a', 'b', 'c'}) {
            design["blocks"].push_back(
                {{"instance", stem + end + "/x"},
                 {"top_level_kind", 8809},
                 {"top_level", {{"power", {{"3030", powers[end - 'a']}}}}}});
        }
        const std::string design_path = write_report(name + ".design.json", design.dump());
        const fs::path report = s_folder->path() / (name + ".json");
        EXPECT_EQ(run({design_path, "--format", "json", "--output", report.string()}).m_status, 0);
        return report.string();
    };
    const std::string old_report = report_of("long-old", 3.0);
    const std::string new_report = report_of("long-new", 5.0);
    const char* const before = std::getenv("TMPDIR");
    // Copied before the environment is changed, since setenv may invalidate the text that getenv
    // returned. Afterwards the pointer is used only to tell whether the variable was set at all.
    const std::string restore = before != nullptr ? before : "";
    for (const char* format : {"text", "json", "csv", "html"}) {
        SCOPED_TRACE(format);
        const RUN set_aside = run({"compare", old_report, new_report, "--format", format});
        // A folder that does not exist, so no temporary file can be made in it. The program
        // inherits the variable from this process through std::system.
        ASSERT_EQ(setenv("TMPDIR", (s_folder->path() / "missing").c_str(), 1), 0);
        const RUN held = run({"compare", old_report, new_report, "--format", format});
        // Put back before the checks, so the next format's first run has the usual folder again; a
        // variable that was not set is removed rather than left empty.
        if (before != nullptr) {
            setenv("TMPDIR", restore.c_str(), 1);
        } else {
            unsetenv("TMPDIR");
        }
        EXPECT_EQ(set_aside.m_status, 1) << set_aside.m_stderr;
        EXPECT_EQ(held.m_status, 1) << held.m_stderr;
        // Compared inside EXPECT_TRUE because EXPECT_EQ would print both outputs on failure, with
        // paths of some 70 KB in them.
        EXPECT_TRUE(set_aside.m_stdout == held.m_stdout);
        if (std::string(format) == "json") {
            const json comparison = json::parse(set_aside.m_stdout);
            std::set<std::string> levels;
            for (const json& level : comparison.at("levels")) {
                levels.insert(level["name"].get<std::string>());
            }
            // All three long levels are expected, the two unchanged ones too, along with the "top"
            // that they share.
            EXPECT_TRUE(levels ==
                        (std::set<std::string>{"top", stem + "a", stem + "b", stem + "c"}))
                << levels.size() << " levels";
        }
    }
}

// A comparison never replaces a report that it reads, however the output
// names it: the reports are left as they were, and nothing is written.
TEST_F(CompareTest, RefusesAnOutputThatIsOneOfItsReports)
{
    const fs::path folder = s_folder->path() / "own-output";
    fs::create_directories(folder);
    const std::string old_text = read_text(base_path());
    // The two reports really differ, so a comparison that went ahead would end with 1; a status of
    // 2 can then be told apart as the refusal.
    const std::string new_text = [&] {
        json report = *s_base;
        busiest(report)["power"][0]["after"] = 1.0;
        return report.dump();
    }();
    const fs::path old_report = folder / "old.json";
    const fs::path new_report = folder / "new.json";
    struct OUTPUT
    {
        const char* m_name;
        std::string m_output;
    };
    // Five names for two files. The last three do not match a report's path as text, so the
    // program has to recognise the file itself and not its name.
    const std::vector<OUTPUT> outputs = {
        {"old_by_name", old_report.string()},
        {"new_by_name", new_report.string()},
        {"old_by_another_path", (folder / "." / "old.json").string()},
        {"new_through_a_link", (folder / "alias.json").string()},
        {"old_through_a_hard_link", (folder / "same.json").string()},
    };
    for (const OUTPUT& output : outputs) {
        SCOPED_TRACE(output.m_name);
        // Built afresh for each name, so that a report overwritten in one pass cannot affect the
        // next. The reports must exist before the links: a hard link cannot be made to a file that
        // is not there.
        fs::remove_all(folder);
        fs::create_directories(folder);
        write_text(old_report, old_text);
        write_text(new_report, new_text);
        // The target is relative and is resolved from the link's own folder, so it leads to the
        // new report beside it.
        fs::create_symlink("new.json", folder / "alias.json");
        fs::create_hard_link(old_report, folder / "same.json");
        const RUN result = run({"compare", old_report.string(), new_report.string(), "--format",
                                "json", "--output", output.m_output});
        EXPECT_EQ(result.m_status, 2);
        EXPECT_THAT(result.m_stderr,
                    HasSubstr("is a report that compare reads, which the comparison would "
                              "overwrite"));
        EXPECT_EQ(result.m_stdout, "");
        EXPECT_EQ(read_text(old_report), old_text);
        EXPECT_EQ(read_text(new_report), new_text);
    }
    // The standard output appended to a report compared.
    const fs::path err = folder / "run.stderr";
    // Written out by hand because run() sends the standard output to a file of its own. It has to
    // be ">>": with ">" the shell would empty the report before the program starts, and there
    // would be nothing left to protect.
    const std::string command = quoted(PE_KV_HOST_EXECUTABLE) + " compare " +
                                quoted(old_report.string()) + " " + quoted(new_report.string()) +
                                " >>" + quoted(new_report.string()) + " 2>" + quoted(err.string());
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2);
    EXPECT_THAT(read_text(err), HasSubstr("error: the standard output is a report that compare "
                                          "reads"));
    EXPECT_EQ(read_text(new_report), new_text);
    // Another file beside them is written as ever.
    const RUN beside = run({"compare", old_report.string(), new_report.string(), "--output",
                            (folder / "comparison.txt").string()});
    // Shows that the refusal depends on the file and not on its folder; the status is 1 because
    // the reports differ.
    EXPECT_EQ(beside.m_status, 1) << beside.m_stderr;
    EXPECT_THAT(read_text(folder / "comparison.txt"), HasSubstr("changed"));
}

// What an element of the example reads of its block's defaults and its own
// fields: every field of the example's elements stands in one or the other.
json element_fields(const json& block, std::size_t index)
{
    // Index 0 is the block's top level and index n is sub_blocks[n - 1]. A block without defaults
    // or top level counts as having empty ones.
    json fields = block.value("defaults", json::object());
    const json own =
        index == 0 ? block.value("top_level", json::object()) : block["sub_blocks"][index - 1];
    for (const auto& [name, value] : own.items()) {
        // Replaces a whole member: an element with "supplies" of its own takes nothing from the
        // supplies in the defaults.
        fields[name] = value;
    }
    return fields;
}

// What a comparison names: the elements changed ("PATH KIND"), and the
// rails and classes whose sums differ.
struct NAMED
{
    std::set<std::string> m_elements;
    std::set<std::string> m_rails;
    std::set<std::string> m_classes;
};

// Sees only the elements that the comparison lists, so the callers ask for --top 100 where they
// compare the whole set.
NAMED named_in(const json& comparison)
{
    NAMED named;
    for (const json& element : comparison["elements"]) {
        // An element added or removed would mean that the two runs did not have the same elements,
        // which the sets alone would not show.
        EXPECT_EQ(element["change"], "changed");
        named.m_elements.insert(element["instance_path"].get<std::string>() + " " +
                                std::to_string(element["kind"].get<int>()));
    }
    for (const auto& [sums, names] :
         {std::pair("rails", &named.m_rails), std::pair("classes", &named.m_classes)}) {
        for (const json& total : comparison[sums]) {
            // The lists also hold sums that stayed the same, so they are filtered here.
            if (total["differs"] == true) {
                names->insert(total["name"].get<std::string>());
            }
        }
    }
    return named;
}

// The scaling formula: the power times the square of the maximum VID voltage
// over the rail's nominal voltage.
double scaled(double before, double vid_max, double nominal)
{
    // For 900 over 750 the ratio is 1.2 and the power grows by 1.44. The steps keep this order
    // because a caller compares the result with == against a value from the report, where a
    // different rounding would matter.
    const double ratio = vid_max / nominal;
    return std::pow(ratio, 2.0) * before;
}

TEST_F(CompareTest, AWhatIfGivesTheScalingFormulasPowersAndCompareNamesThem)
{
    const fs::path what_if = s_folder->path() / "what_if.json";
    // Gives the voltages in three ways: volts, a bare number and millivolts. The report must hold
    // them all as numbers in millivolts: 900, 750 and 800.
    const RUN run_what_if =
        run({PE_KV_EXAMPLE_DESIGN, "--vid-max", "0.9V", "--supply", "3030=750", "--supply",
             "8263=800mV", "--format", "json", "--output", what_if.string()});
    ASSERT_EQ(run_what_if.m_status, 0) << run_what_if.m_stderr;
    const json report = json::parse(read_text(what_if));
    EXPECT_EQ(report["what_if"],
              json::parse(R"({"vid_max_voltage": 900, "supplies": {"3030": 750, "8263": 800}})"));
    // The reports for people say so in their heading.
    for (const char* format : {"text", "html"}) {
        const RUN heading = run({PE_KV_EXAMPLE_DESIGN, "--vid-max", "0.9V", "--supply", "3030=750",
                                 "--supply", "8263=800mV", "--format", format});
        EXPECT_EQ(heading.m_status, 0) << heading.m_stderr;
        EXPECT_THAT(heading.m_stdout, HasSubstr("--vid-max 900 mV, --supply 3030=750 mV, --supply "
                                                "8263=800 mV, in place of the design"))
            << format;
    }
    // The same supplies as on the command lines above; the two must be changed together.
    const std::map<int, double> supplies = {{3030, 750.0}, {8263, 800.0}};
    const json design = json::parse(read_text(PE_KV_EXAMPLE_DESIGN));

    std::set<std::string> changed_elements;
    std::set<std::string> changed_rails;
    // Runs on across the blocks: the report lists each block's top level and then its sub-blocks,
    // in the design's order.
    std::size_t at = 0;
    std::size_t scaled_entries = 0;
    for (const json& block : design["blocks"]) {
        // "<=" because the top level takes index 0: a block with two sub-blocks has three
        // elements.
        for (std::size_t index = 0; index <= block.value("sub_blocks", json::array()).size();
             ++index, ++at) {
            const json fields = element_fields(block, index);
            const json& old_element = (*s_base)["elements"][at];
            const json& new_element = report["elements"][at];
            SCOPED_TRACE(old_element["instance_path"].get<std::string>());
            for (std::size_t entry = 0; entry < old_element["power"].size(); ++entry) {
                const json& old_power = old_element["power"][entry];
                const json& new_power = new_element["power"][entry];
                const std::string rail = std::to_string(old_power["rail"].get<int>());
                const double before = old_power["before"];
                // Whether the class scales this rail of this element: its
                // factor in the run as the design stands is the formula's.
                const bool vid_bin = fields.value("vid_bin", false);
                const json& design_supplies = fields.value("supplies", json::object());
                // contains() has to come before the look-up, since operator[] on a constant object
                // needs the key to exist. Entries with factor 1.0 are left out, because there the
                // formula gives the old power and would prove nothing.
                const bool scales = vid_bin && design_supplies.contains(rail) &&
                                    old_power["after"] == scaled(before, fields["vid_max_voltage"],
                                                                 design_supplies[rail]) &&
                                    old_power["factor"] != 1.0;
                if (!scales) {
                    // An entry that the class does not scale must keep its power, whatever
                    // voltages are given.
                    EXPECT_EQ(new_power["after"], old_power["after"]) << "rail " << rail;
                    continue;
                }
                ++scaled_entries;
                // A supply from the command line takes the place of the design's; a rail without
                // one keeps its nominal voltage, while the maximum is 900 for all.
                const auto given = supplies.find(std::stoi(rail));
                const double nominal =
                    given != supplies.end() ? given->second : design_supplies[rail].get<double>();
                EXPECT_DOUBLE_EQ(new_power["after"].get<double>(), scaled(before, 900.0, nominal))
                    << "rail " << rail;
                // A scaled entry can still keep its power, for example where the design already
                // has 900 and the rail's supply is not replaced. Compare should not name it, so
                // the sets are filled from the values.
                if (new_power["after"] != old_power["after"]) {
                    changed_elements.insert(old_element["instance_path"].get<std::string>() + " " +
                                            std::to_string(old_element["kind"].get<int>()));
                    changed_rails.insert(rail);
                }
            }
        }
    }
    // Guards against a test that passes because no entry took the branch with the formula.
    EXPECT_GE(scaled_entries, 5U);
    EXPECT_FALSE(changed_rails.empty());

    const RUN compared =
        run({"compare", base_path(), what_if.string(), "--format", "json", "--top", "100"});
    ASSERT_EQ(compared.m_status, 1) << compared.m_stderr;
    const json comparison = comparison_of(compared);
    const NAMED named = named_in(comparison);
    EXPECT_EQ(named.m_elements, changed_elements);
    EXPECT_EQ(named.m_rails, changed_rails);
}

// The example through the library and through a build of it whose
// PE_KV_ZEB scales by the cube of the voltages' ratio: compare names the
// elements and rails whose power that class scales, and nothing else.
TEST_F(CompareTest, TwoBuildsOfThePlugInDifferInTheClassChanged)
{
    const fs::path variant = s_folder->path() / "variant.json";
    const RUN variant_run =
        run({PE_KV_EXAMPLE_DESIGN, "--format", "json", "--output", variant.string()}, "",
            PE_KV_VARIANT_LIBRARY_DIR);
    ASSERT_EQ(variant_run.m_status, 0) << variant_run.m_stderr;

    std::set<std::string> scaled_elements;
    std::set<std::string> scaled_rails;
    for (const json& element : (*s_base)["elements"]) {
        if (element["class"] != "PE_KV_ZEB") {
            continue;
        }
        for (const json& power : element["power"]) {
            // The factor can be null, hence the check for a number. Where it is 1.0 the square and
            // the cube agree and compare has nothing to name; a ratio of 1.2 gives 1.44 against
            // 1.728.
            if (power["factor"].is_number() && power["factor"] != 1.0) {
                scaled_elements.insert(element["instance_path"].get<std::string>() + " " +
                                       std::to_string(element["kind"].get<int>()));
                scaled_rails.insert(std::to_string(power["rail"].get<int>()));
            }
        }
    }
    ASSERT_FALSE(scaled_elements.empty());

    const RUN compared =
        run({"compare", base_path(), variant.string(), "--format", "json", "--top", "100"});
    ASSERT_EQ(compared.m_status, 1) << compared.m_stderr;
    const json comparison = comparison_of(compared);
    const NAMED named = named_in(comparison);
    EXPECT_EQ(named.m_elements, scaled_elements);
    EXPECT_EQ(named.m_rails, scaled_rails);
    // Compares the classes' sums, so a change that leaked into another class would appear here as
    // a second name.
    EXPECT_EQ(named.m_classes, std::set<std::string>{"PE_KV_ZEB"});
}

TEST_F(CompareTest, ComparesASummaryByItsSums)
{
    const auto summary = [](const std::string& name, std::vector<std::string> options) {
        const fs::path path = s_folder->path() / name;
        // The vector is this lambda's own copy: the design goes in front and the path last, where
        // it becomes the value of --output.
        options.insert(options.begin(), PE_KV_EXAMPLE_DESIGN);
        for (const char* option : {"--format", "summary", "--output"}) {
            options.emplace_back(option);
        }
        options.push_back(path.string());
        const RUN written = run(options);
        EXPECT_EQ(written.m_status, 0) << written.m_stderr;
        return path.string();
    };
    const std::string base = summary("base.summary.json", {});
    const std::string what_if = summary("what_if.summary.json", {"--vid-max", "900"});
    // A summary against itself, then a full report against a summary in both orders: one side
    // without elements is enough to bring the comparison down to the totals.
    for (const auto& [old_report, new_report] :
         {std::pair(base, base), std::pair(base_path(), base), std::pair(base, base_path())}) {
        const RUN same = run({"compare", old_report, new_report});
        EXPECT_EQ(same.m_status, 0) << same.m_stdout << same.m_stderr;
        EXPECT_THAT(same.m_stdout, HasSubstr("totals only; no difference\n"));
        EXPECT_EQ(std::count(same.m_stdout.begin(), same.m_stdout.end(), '\n'), 1);
    }
    const RUN moved = run({"compare", base_path(), what_if, "--format", "json"});
    ASSERT_EQ(moved.m_status, 1) << moved.m_stderr;
    const json comparison = comparison_of(moved);
    EXPECT_EQ(comparison["totals_only"], true);
    // The list is present but empty, since a summary has no elements to pair; the classes and
    // rails below come from the sums.
    EXPECT_EQ(comparison["elements"], json::array());
    const NAMED named = named_in(comparison);
    // Rail 3030 is scaled with the voltage and rail 4001 is not, so a larger maximum must move the
    // one and leave the other.
    EXPECT_TRUE(named.m_rails.count("3030") == 1 && named.m_rails.count("4001") == 0);
    EXPECT_EQ(named.m_classes, (std::set<std::string>{"PE_KV_DUV", "PE_KV_VOSKA3", "PE_KV_ZEB"}));
    bool top_level = false;
    for (const json& level : comparison["levels"]) {
        // Collects over all the levels, as their order is not part of what is tested.
        top_level = top_level || (level["name"] == "top" && level["differs"] == true);
    }
    EXPECT_TRUE(top_level);
}

TEST_F(CompareTest, HelpListsCompareAndItsExitStatuses)
{
    const RUN help = run({"--help"});
    EXPECT_EQ(help.m_status, 0);
    EXPECT_THAT(help.m_stdout, HasSubstr("pe-kv-host compare OLD NEW compares"));
    // The line break in front ties the text to the start of a line, so a mention in the middle of
    // a sentence does not pass for the heading.
    EXPECT_THAT(help.m_stdout,
                HasSubstr("\nExit status of compare:\n  0  No difference beyond the tolerance."));
    const RUN compare_help = run({"compare", "--help"});
    EXPECT_EQ(compare_help.m_status, 0);
    for (const char* option : {"--abs", "--rel", "--top", "--depth", "--instance", "--format"}) {
        EXPECT_THAT(compare_help.m_stdout, HasSubstr(option));
    }
}

} // namespace
