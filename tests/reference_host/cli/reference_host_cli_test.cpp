// The program as a user runs it: its exit statuses, what it prints where,
// and what it leaves on the disk.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <sys/wait.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/temporary_folder.h"

namespace {

namespace fs = std::filesystem;
using pe_kv_test::read_text;
using pe_kv_test::write_text;
using testing::HasSubstr;
using testing::StartsWith;

struct RUN
{
    int m_status = -1;
    std::string m_stdout;
    std::string m_stderr;
};

std::string quoted(const std::string& argument)
{
    std::string text = "'";
    for (const char c : argument) {
        text += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return text + "'";
}

class ReferenceHostCli : public testing::Test
{
protected:
    RUN run(const std::vector<std::string>& arguments) const
    {
        std::string command = quoted(PE_KV_HOST_EXECUTABLE);
        for (const std::string& argument : arguments) {
            command += " " + quoted(argument);
        }
        const fs::path out = m_folder / "run.stdout";
        const fs::path err = m_folder / "run.stderr";
        command += " >" + quoted(out.string()) + " 2>" + quoted(err.string()) + " </dev/null";
        const int status = std::system(command.c_str());
        RUN result;
        result.m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.m_stdout = read_text(out);
        result.m_stderr = read_text(err);
        fs::remove(out);
        fs::remove(err);
        return result;
    }

    std::string design(const std::string& json, const std::string& name = "design.json") const
    {
        write_text(m_folder / name, json);
        return (m_folder / name).string();
    }

    // The names in the folder: a failed run must leave no temporary file.
    std::vector<std::string> folder_contents() const { return m_temporary.names(); }

    pe_kv_test::TEMPORARY_FOLDER m_temporary{"pe-kv-host-test"};
    const fs::path& m_folder = m_temporary.path();
};

// Two blocks; the second names a class that refuses its top-level kind, and
// its first sub-block has a kind that annotate_power does not handle.
const char* const FAILING_DESIGN = R"({"format_version": 1, "blocks": [
    {"instance": "top/a/b/pair_0/ch_0", "top_level_kind": 8292,
     "sub_blocks": [{"kind": 8321}, {"kind": 8324}]},
    {"instance": "top/z", "top_level_kind": 8292, "class": "PE_KV_ZEB",
     "sub_blocks": [{"kind": 9514}]}]})";

struct BAD_DESIGN
{
    const char* m_name;
    std::string m_json;
    const char* m_message;
};

const BAD_DESIGN BAD_DESIGNS[] = {
    {"malformed", "{\"format_version\": 1,\n\"blocks\": [}", "design.json:2: malformed JSON"},
    {"wrong_type", "{\"format_version\": \"1\", \"blocks\": []}",
     "design.json:1: /format_version: expected an integer"},
    {"unknown_field", "{\"format_version\": 1, \"blocks\": [], \"extra\": 0}",
     "design.json:1: /extra: unknown field \"extra\""},
    {"missing_value",
     "{\"format_version\": 1, \"blocks\": [\n{\"instance\": \"a\", \"top_level_kind\": 8292,\n"
     "\"sub_blocks\": [{\"used\": false}]}]}",
     "design.json:3: /blocks/0/sub_blocks/0: missing required field \"kind\""},
    {"out_of_range",
     "{\"format_version\": 1, \"blocks\": [{\"instance\": \"a\", \"top_level_kind\": 8292, "
     "\"top_level\": {\"vid_max_voltage\": 1e3}}]}",
     "/blocks/0/top_level/vid_max_voltage: expected an integer"},
    {"duplicate",
     "{\"format_version\": 1, \"blocks\": [{\"instance\": \"a\", \"top_level_kind\": 8292}, "
     "{\"instance\": \"a\", \"top_level_kind\": 8292}]}",
     "/blocks/1/instance: duplicate instance \"a\""},
    {"unknown_class",
     "{\"format_version\": 1, \"blocks\": [{\"instance\": \"a\", \"top_level_kind\": 8292, "
     "\"class\": \"PE_KV_X\"}]}",
     "/blocks/0/class: unknown element class \"PE_KV_X\""},
    // What would clear the screen reaches it escaped.
    {"control_characters",
     "{\"format_version\": 1, \"blocks\": [{\"instance\": \"a\", \"top_level_kind\": 8292, "
     "\"class\": \"\\u001b[2J\\u009b\"}]}",
     "/blocks/0/class: unknown element class \"\\u001B[2J\\u009B\""},
    // A design that goes on with NUL bytes is read no further than them.
    {"nul_bytes_after_the_design",
     "{\"format_version\": 1, \"blocks\": []}\n" + std::string(std::size_t(4) << 20, '\0'),
     "design.json:2: malformed JSON at column 1: expected the end of the text after the root "
     "object, found '\\u0000'"},
};

TEST_F(ReferenceHostCli, BadInputIsStatus2WithTheMessageAndWritesNothing)
{
    for (const BAD_DESIGN& bad : BAD_DESIGNS) {
        SCOPED_TRACE(bad.m_name);
        const std::string path = design(bad.m_json);
        const std::string output = (m_folder / "report.json").string();
        const RUN result = run({path, "--format", "json", "--output", output});
        EXPECT_EQ(result.m_status, 2);
        EXPECT_THAT(result.m_stderr, StartsWith("pe-kv-host: error: " + m_folder.string() + "/"));
        EXPECT_THAT(result.m_stderr, HasSubstr(bad.m_message));
        EXPECT_EQ(std::count_if(result.m_stderr.begin(), result.m_stderr.end(),
                                [](char c) { return static_cast<unsigned char>(c) < 0x20; }),
                  1)
            << "one line, and no other control character";
        EXPECT_EQ(result.m_stdout, "");
        EXPECT_EQ(folder_contents(), std::vector<std::string>{"design.json"});
    }
}

TEST_F(ReferenceHostCli, AFileThatCannotBeReadIsBadInput)
{
    const RUN missing = run({(m_folder / "none.json").string()});
    EXPECT_EQ(missing.m_status, 2);
    EXPECT_THAT(missing.m_stderr,
                HasSubstr("none.json: cannot read the design file: No such file"));
    const RUN folder = run({m_folder.string()});
    EXPECT_EQ(folder.m_status, 2);
    EXPECT_THAT(folder.m_stderr, HasSubstr("cannot read the design file"));
}

TEST_F(ReferenceHostCli, ABadCommandLineIsStatus2AndHelpAndVersionAre0)
{
    const std::string path = design(R"({"format_version": 1, "blocks": []})");
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{},
                                                      {path, "--format", "xml"},
                                                      {path, "--debug-level", "-1"},
                                                      {path, "--no-such-option"},
                                                      {path, path}}) {
        const RUN result = run(arguments);
        EXPECT_EQ(result.m_status, 2) << testing::PrintToString(arguments);
        EXPECT_NE(result.m_stderr, "");
        EXPECT_EQ(result.m_stdout, "");
    }
    const RUN help = run({"--help"});
    EXPECT_EQ(help.m_status, 0);
    EXPECT_THAT(help.m_stdout, HasSubstr("--keep-going"));
    const RUN version = run({"--version"});
    EXPECT_EQ(version.m_status, 0);
    EXPECT_THAT(version.m_stdout, HasSubstr("design format 1, report format 1"));
}

TEST_F(ReferenceHostCli, TheFirstInternalErrorStopsTheRunWithStatus3AndNoReport)
{
    const std::string path = design(FAILING_DESIGN);
    const fs::path output = m_folder / "report.json";
    write_text(output, "the previous report\n");
    const RUN result = run({path, "--output", output.string()});
    EXPECT_EQ(result.m_status, 3);
    EXPECT_EQ(result.m_stdout, "");
    // Every element is constructed before any is annotated: the refused
    // constructor of the second block comes first. The line is the check's
    // own, which the element tests look up in the source; it is not pinned.
    EXPECT_EQ(
        std::regex_replace(result.m_stderr, std::regex(R"(\.cpp:[0-9]+:)"), ".cpp:LINE:"),
        "pe-kv-host: internal error in constructor of element #4 (PE_KV_ZEB top level "
        "GRX_MICRO_TNODES_Z1545A in block top/z):\n"
        "  PE_KV: power/pe_kv/pe_kv_zeb.cpp:LINE: m_top_level_type == GRX_MICRO_TNODES_Z1565A\n");
    EXPECT_EQ(read_text(output), "the previous report\n");
    EXPECT_EQ(folder_contents(), (std::vector<std::string>{"design.json", "report.json"}));
}

TEST_F(ReferenceHostCli, TheStopShowsTheDebugMessagesBeforeTheError)
{
    const std::string path = design(R"({"format_version": 1, "blocks": [
        {"instance": "top/a/b/pair_0/ch_0", "top_level_kind": 8292,
         "sub_blocks": [{"kind": 8324}]}]})");
    const RUN result = run({path});
    EXPECT_EQ(result.m_status, 3);
    EXPECT_THAT(result.m_stderr,
                HasSubstr("in annotate_toggle_rate of element #2 (PE_KV_VOSKA3 sub-block "
                          "GRX_MICRO_TNODES_ENUM(8324) in block top/a/b/pair_0/ch_0):\n"
                          "  debug: PE_KV level 2: Unhandled POWER_ELEMENT type in "
                          "annotate_toggle_rate: GRX_MICRO_TNODES_ENUM(8324)\n"
                          "  PE_KV: power/pe_kv/pe_kv_voska3.cpp:"));
    EXPECT_THAT(result.m_stderr,
                testing::EndsWith(": Unhandled POWER_ELEMENT type in annotate_toggle_rate\n"));
}

TEST_F(ReferenceHostCli, KeepGoingRecordsEachErrorOnItsElementAndStillExits3)
{
    const std::string path = design(FAILING_DESIGN);
    const fs::path output = m_folder / "report.json";
    const RUN result = run({path, "--keep-going", "--format", "json", "--output", output.string(),
                            "--debug-level", "2"});
    EXPECT_EQ(result.m_status, 3);
    EXPECT_EQ(result.m_stdout, "");
    EXPECT_THAT(result.m_stderr, HasSubstr("PE_KV: Unhandled POWER_ELEMENT type in "
                                           "annotate_toggle_rate: GRX_MICRO_TNODES_ENUM(8324)\n"));
    EXPECT_THAT(result.m_stderr, HasSubstr("pe-kv-host: 3 internal errors recorded in the report"));
    const nlohmann::json report = nlohmann::json::parse(read_text(output));
    EXPECT_EQ(report["internal_errors"], 3);
    const nlohmann::json& elements = report["elements"];
    ASSERT_EQ(elements.size(), 5U);
    const char* const statuses[] = {"ok", "internal_error", "internal_error", "internal_error",
                                    "skipped"};
    const char* const operations[] = {"", "annotate_power", "annotate_toggle_rate", "constructor",
                                      ""};
    for (std::size_t index = 0; index < elements.size(); ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(elements[index]["status"], statuses[index]);
        if (*operations[index] != '\0') {
            EXPECT_EQ(elements[index]["internal_error"]["operation"], operations[index]);
        } else {
            EXPECT_TRUE(elements[index]["internal_error"].is_null());
        }
    }
    // The element that failed in annotate_power was never asked for toggle rates.
    EXPECT_TRUE(elements[1]["debug_messages"].empty());
    EXPECT_EQ(elements[2]["debug_messages"][0]["operation"], "annotate_toggle_rate");
    EXPECT_EQ(elements[2]["model_group"], 9) << "annotate_power had run";
}

TEST_F(ReferenceHostCli, OutputReplacesAFileWholeAndFailsCleanlyWhereItCannotWrite)
{
    const std::string path = design(R"({"format_version": 1, "blocks": [
        {"instance": "top/a", "top_level_kind": 8809}]})");
    const fs::path output = m_folder / "report.txt";
    write_text(output, std::string(100000, 'x'));
    const RUN written = run({path, "--output", output.string()});
    EXPECT_EQ(written.m_status, 0) << written.m_stderr;
    EXPECT_EQ(written.m_stdout, "");
    const RUN printed = run({path});
    EXPECT_EQ(read_text(output), printed.m_stdout);
    EXPECT_THAT(printed.m_stdout, StartsWith("pe-kv-host report: 1 elements, 0 internal errors"));
    EXPECT_EQ(folder_contents(), (std::vector<std::string>{"design.json", "report.txt"}));

    const RUN nowhere = run({path, "--output", (m_folder / "no/such/folder.json").string()});
    EXPECT_EQ(nowhere.m_status, 1);
    EXPECT_THAT(nowhere.m_stderr,
                HasSubstr("pe-kv-host: error: cannot create a file in the folder"));
    EXPECT_EQ(folder_contents(), (std::vector<std::string>{"design.json", "report.txt"}));
}

} // namespace
