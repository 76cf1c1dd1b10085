// The program as a user runs it: its exit statuses, what it prints where,
// and what it leaves on the disk.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "reference_host/report/report_format.h"
#include "tests/support/program_run.h"
#include "tests/support/temporary_folder.h"

namespace {

namespace fs = std::filesystem;
using pe_kv_test::quoted;
using pe_kv_test::read_text;
using pe_kv_test::RUN;
using pe_kv_test::write_text;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

// Runs the built program through the shell, as a user would, and checks its exit status, both
// output streams and the names left in a folder. Each test gets a fresh temporary folder, writes
// its input there with design or pipes it in through run, and compares the RUN that comes back
// with literal text or with the report read from the disk. The tables of bad designs and command
// lines are walked by one loop each. As run deletes its own capture files before it returns,
// folder_contents shows just what the test and the program left behind.
class ReferenceHostCli : public testing::Test
{
protected:
    // `input`, when given, is piped to the standard input, which then cannot
    // seek; without it, the standard input is empty.
    RUN run(const std::vector<std::string>& arguments,
            const std::optional<std::string>& input = std::nullopt) const
    {
        // The command goes through a shell, so each argument is quoted to arrive as one unchanged
        // word. A pattern such as top/a* would otherwise be open to expansion by the shell before
        // the program saw it.
        std::string command = quoted(PE_KV_HOST_EXECUTABLE);
        for (const std::string& argument : arguments) {
            command += " " + quoted(argument);
        }
        const fs::path out = m_folder / "run.stdout";
        const fs::path err = m_folder / "run.stderr";
        const fs::path in = m_folder / "run.stdin";
        // The redirections are added before the pipe is put in front, so that they belong to the
        // program and not to cat: the result reads cat in | program arguments >out 2>err.
        command += " >" + quoted(out.string()) + " 2>" + quoted(err.string());
        // What counts is whether a text was given, not whether it is empty: an empty string still
        // goes through the pipe, as the row empty_standard_input needs, and only nullopt reads
        // /dev/null.
        if (input) {
            write_text(in, *input);
            command = "cat " + quoted(in.string()) + " | " + command;
        } else {
            command += " </dev/null";
        }
        // The status of a pipeline is that of its last command. The program's own status therefore
        // comes back even when it stops reading early and cat fails on the closed pipe.
        const int status = std::system(command.c_str());
        RUN result;
        // std::system gives a wait status, from which the exit status must be extracted. A shell
        // that did not exit normally gives -1, which equals no status a test expects, so it shows
        // up as a failure.
        result.m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.m_stdout = read_text(out);
        result.m_stderr = read_text(err);
        // The captures go away here so that a later folder_contents does not list them. The input
        // file exists only when text was piped, but fs::remove on a missing file just returns
        // false, so it needs no condition.
        fs::remove(out);
        fs::remove(err);
        fs::remove(in);
        return result;
    }

    // Returns the path as the program is to receive it, which is also the text its messages about
    // the design begin with. A loop that calls this again under the default name gets the same
    // path, so the folder still holds a single design.json.
    std::string design(const std::string& json, const std::string& name = "design.json") const
    {
        write_text(m_folder / name, json);
        return (m_folder / name).string();
    }

    // The names in the folder: a failed run must leave no temporary file.
    std::vector<std::string> folder_contents() const { return m_temporary.names(); }

    // The JSON report at `path`, which must follow the report's schema.
    static nlohmann::json json_report(const fs::path& path)
    {
        // The validator command is left unquoted, so the shell splits it into words if it has
        // arguments of its own; only the path is quoted. Its standard output is sent to standard
        // error, beside the test's other diagnostics.
        const std::string command =
            std::string(PE_KV_VALIDATE_REPORT) + " " + quoted(path.string()) + " >&2";
        // EXPECT and not ASSERT, because a fatal assertion can only stand in a function that
        // returns void. A report that breaks the schema is therefore noted as a failure and still
        // parsed and returned.
        EXPECT_EQ(std::system(command.c_str()), 0) << "the report follows its schema";
        return nlohmann::json::parse(read_text(path));
    }

    // Must stay declared before m_folder: members are initialised in the order of their
    // declaration, and the reference below is bound to a path that this object holds.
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

// One design that the program must refuse. The message is matched as a part of standard error, so
// a row may leave out the start or the end of the line; the test checks the leading path for all
// rows alike.
struct BAD_DESIGN
{
    const char* m_name;
    // A std::string and not a C string, because one row goes on with 4 MiB of NUL bytes, and a C
    // string would end at the first of them.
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

// Asks for a report file in each run, so that a report or a leftover temporary file would appear
// beside design.json. The design is rewritten under the same name each round, which keeps the
// expected folder the same for all rows.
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
        // The one control character allowed is the newline that ends the message. The cast is
        // needed where char is signed: a byte from 0x80 up, as in any UTF-8 text outside ASCII,
        // would be negative there and be counted as below 0x20.
        EXPECT_EQ(std::count_if(result.m_stderr.begin(), result.m_stderr.end(),
                                [](char c) { return static_cast<unsigned char>(c) < 0x20; }),
                  1)
            << "one line, and no other control character";
        EXPECT_EQ(result.m_stdout, "");
        EXPECT_EQ(folder_contents(), std::vector<std::string>{"design.json"});
    }
}

// Seven bad blocks among good ones, one a line, each bad its own way, the
// last of them after a good block that repeats an instance.
const char* const SEVEN_BAD_BLOCKS = R"({"format_version": 2, "blocks": [
{"instance": "top/pcie/zeb_0", "top_level_kind": 8809},
{"instance": "top/a", "top_level_knd": 8809},
{"instance": "top/b", "top_level_kind": "8809"},
{"instance": "top/pcie/zeb_1", "top_level_kind": 8809},
{"instance": "top/c", "top_level_kind": 8809, "class": "PE_KV_ZEEB"},
{"instance": "top/d", "top_level_kind": 8293},
{"instance": "top/pcie/zeb_0", "top_level_kind": 8809},
{"instance": "top/e", "top_level_kind": 8809, "sub_blocks": [{"kind": 9522, "power": {"3030": 1e400}}]},
{"instance": "top/f", "top_level_kind": 8809, "defaults": {"vid_bin": "yes"}},
{"instance": "top/pcie/zeb_2", "top_level_kind": 8809}]})";

// Runs one design three times: without a limit, with a limit of 3, and with the default. The
// unlimited run sets the full list, which the other two are compared with.
TEST_F(ReferenceHostCli, EveryDesignErrorComesInTheFilesOrderUpToMaxErrors)
{
    const std::string path = design(SEVEN_BAD_BLOCKS);
    const std::string place = "pe-kv-host: error: " + path + ":";
    const std::vector<std::string> errors = {
        place + "3: /blocks/1/top_level_knd: unknown field",
        place + "4: /blocks/2/top_level_kind: expected an integer",
        place + "6: /blocks/4/class: unknown element class",
        place + "7: /blocks/5/top_level_kind: no element class models top-level kind 8293",
        place + "8: /blocks/6/instance: duplicate instance \"top/pcie/zeb_0\"",
        place + "9: /blocks/7/sub_blocks/0/power/3030: number out of range",
        place + "10: /blocks/8/defaults/vid_bin: expected true or false",
    };
    // Cuts the text at its newlines and drops them, so that a line can be compared by its start.
    // An empty text gives no lines.
    const auto lines_of = [](const std::string& text) {
        std::vector<std::string> lines;
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t end = text.find('\n', at);
            lines.push_back(text.substr(at, end - at));
            at = end + 1;
        }
        return lines;
    };
    const RUN all = run({path, "--max-errors", "0", "--output", (m_folder / "r.json").string()});
    EXPECT_EQ(all.m_status, 2);
    const std::vector<std::string> lines = lines_of(all.m_stderr);
    // Fatal, since the loop below indexes both lists by the same number and must not run past the
    // shorter one.
    ASSERT_EQ(lines.size(), errors.size()) << all.m_stderr;
    for (std::size_t index = 0; index < errors.size(); ++index) {
        EXPECT_THAT(lines[index], StartsWith(errors[index]));
    }
    EXPECT_EQ(folder_contents(), std::vector<std::string>{"design.json"}) << "no report";

    // Of the seven errors three are shown and one closing line counts the other 7 - 3 = 4, so four
    // lines are expected. The third error shown must be the third of the full list: the limit cuts
    // the end off and does not choose among them.
    const RUN first_three = run({path, "--max-errors", "3"});
    EXPECT_EQ(first_three.m_status, 2);
    const std::vector<std::string> shown = lines_of(first_three.m_stderr);
    ASSERT_EQ(shown.size(), 4U) << first_three.m_stderr;
    EXPECT_THAT(shown[2], StartsWith(errors[2]));
    EXPECT_EQ(shown[3], "pe-kv-host: 4 more design errors after these 3 (--max-errors 0 shows "
                        "every one)");
    // Seven errors are fewer than the default limit, so this output must equal the unlimited one
    // to the byte, with no closing line about further errors.
    EXPECT_EQ(run({path}).m_stderr, all.m_stderr) << "twenty by default";
}

// The first error is one of meaning and reading goes on past it; the last is a text that ends
// inside a member name, after which nothing can be placed. Column 19 is the t of tru, counted from
// 1: the brace, the ten characters of "instance", the colon, a blank, "c", the comma and a blank
// fill the 18 before it. The whole of standard error is compared, so no further line may follow.
TEST_F(ReferenceHostCli, ASyntaxErrorThatLosesTheStructureEndsTheErrors)
{
    const RUN result = run({"-"}, "{\"format_version\": 1, \"blocks\": [\n"
                                  "{\"instance\": \"a\", \"top_level_kind\": \"x\"},\n"
                                  "{\"instance\": \"b\", \"top_level_kind\": 8292},\n"
                                  "{\"instance\": \"c\", tru");
    EXPECT_EQ(result.m_status, 2);
    EXPECT_EQ(result.m_stderr,
              "pe-kv-host: error: <stdin>:2: /blocks/0/top_level_kind: expected an integer from "
              "-2147483648 to 2147483647, found a string\n"
              "pe-kv-host: error: <stdin>:4: malformed JSON at column 19: expected a member "
              "name, a string, found 'tru'\n"
              "pe-kv-host: the rest of the design was not read: the last error leaves its "
              "structure unknown\n");
}

// A block that breaks off inside, its brackets still whole, is one error
// where it breaks off, and the blocks after it are read on: its first
// member's name missing, its colon missing, a value that a colon follows.
TEST_F(ReferenceHostCli, ABlockMalformedInsideIsOneErrorAndTheBlocksAfterItAreRead)
{
    // Blocks 1, 2 and 3 are malformed, each in its own way, and blocks 0 and 4 are whole. The last
    // error names /blocks/4, so a malformed block still takes its index, and the ones after it are
    // not renumbered. Columns count from 1: in the third block "instance" fills columns 2 to 11
    // and a blank column 12, which puts "c" at 13.
    const RUN result = run({"-", "--max-errors", "0"},
                           "{\"format_version\": 1, \"blocks\": [\n"
                           "{\"instance\": \"a\", \"top_level_kind\": 8292},\n"
                           "{ 0 \"instance\": \"b\", \"top_level_kind\": 8292},\n"
                           "{\"instance\" \"c\", \"top_level_kind\": 8292},\n"
                           "{\"instance\": \"d\": 1, \"top_level_kind\": 8292},\n"
                           "{\"instance\": \"e\", \"top_level_kind\": \"x\"}]}");
    EXPECT_EQ(result.m_status, 2);
    EXPECT_EQ(result.m_stderr,
              "pe-kv-host: error: <stdin>:3: malformed JSON at column 3: expected a member "
              "name, a string, found '0'\n"
              "pe-kv-host: error: <stdin>:4: malformed JSON at column 13: expected ':' after a "
              "member name, found \"c\"\n"
              "pe-kv-host: error: <stdin>:5: malformed JSON at column 17: expected ',' or '}' "
              "after a member, found ':'\n"
              "pe-kv-host: error: <stdin>:6: /blocks/4/top_level_kind: expected an integer from "
              "-2147483648 to 2147483647, found a string\n");
}

// Covers a path that does not exist and one that names a folder. For the folder only the general
// part of the message is checked, not the reason that follows it.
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

const char* const GOOD_DESIGN = R"({"format_version": 1, "blocks": [
    {"instance": "top/a", "top_level_kind": 8809}]})";
// Stands in a row's arguments for the path of GOOD_DESIGN.
const char* const THE_DESIGN = "@design";
// The literals on both sides join with PE_KV_VERSION when compiled, so that macro must expand to a
// string literal. A row that expects this text also pins the newline after the title.
const char* const REPORT = "pe-kv-host " PE_KV_VERSION " power report\n";
const char* const HELP_HINT = "Try 'pe-kv-host --help' for more information.\n";

// One run of the program and what must come of it. Both expected texts are beginnings, so a row
// can stop before a part it does not care about; a row that ends in a newline pins its first line
// whole.
struct COMMAND_LINE
{
    const char* m_name;
    std::vector<std::string> m_arguments;
    // Piped to the standard input, when given.
    std::optional<std::string> m_input;
    int m_status;
    // How standard output begins ("": it is empty).
    std::string m_stdout;
    // How standard error begins ("": it is empty). A bad command line's
    // message is followed by HELP_HINT alone; another message is one line.
    std::string m_stderr;
};

// A row about a bad design must read it from the standard input: the loop knows a design error by
// <stdin> in its message and takes any other message for one about the command line. Several rows
// sit at the edge of a range: 2147483648 is one more than the largest accepted level, and 0 and 18
// lie just outside 1 to 17. For voltages, 0.9V is 900 mV and accepted, while 850.5uV is 0.8505 mV,
// not a whole number, and refused.
const COMMAND_LINE COMMAND_LINES[] = {
    {"design_file", {THE_DESIGN}, std::nullopt, 0, REPORT, ""},
    {"standard_input", {"-"}, GOOD_DESIGN, 0, REPORT, ""},
    {"standard_input_after_options", {"--format", "json", "-"}, GOOD_DESIGN, 0, "{", ""},
    {"bad_design_on_standard_input",
     {"-"},
     "{\"format_version\": 1,\n\"blocks\": [{}]}",
     2,
     "",
     "pe-kv-host: error: <stdin>:2: /blocks/0: missing required field \"instance\""},
    {"empty_standard_input",
     {"-"},
     "",
     2,
     "",
     "pe-kv-host: error: <stdin>:1: malformed JSON at column 1: the text ends where a value "
     "was expected"},
    // The blocks of a pipe wait for the version that comes after them.
    {"version_after_the_blocks_on_standard_input",
     {"-"},
     "{\"blocks\": [{\"instance\": \"top/pcie/zeb_0\", \"top_level_kind\": 8809}],\n"
     "\"format_version\": 1}",
     0,
     REPORT,
     ""},
    // Not units that come after blocks gone out with the units by default.
    {"units_after_the_blocks_on_standard_input",
     {"-"},
     "{\"format_version\": 2, \"blocks\": [{\"instance\": \"top/pcie/zeb_0\", "
     "\"top_level_kind\": 8809}],\n\"units\": {\"power\": \"mW\"}}",
     2,
     "",
     "pe-kv-host: error: <stdin>:2: /units: \"units\" must come before \"blocks\" in a design "
     "read from a pipe"},
    {"no_design",
     {},
     std::nullopt,
     2,
     "",
     "pe-kv-host: error: DESIGN is required: a design file, or - for the standard input\n"},
    {"no_design_with_an_option",
     {"--debug-level", "3"},
     std::nullopt,
     2,
     "",
     "pe-kv-host: error: DESIGN is required"},
    // An unknown option explains what else goes wrong, and comes first.
    {"unknown_option_alone",
     {"-V"},
     std::nullopt,
     2,
     "",
     "pe-kv-host: error: unknown option \"-V\"\n"},
    {"unknown_option_after_the_design",
     {THE_DESIGN, "-V"},
     std::nullopt,
     2,
     "",
     "pe-kv-host: error: unknown option \"-V\"\n"},
    {"first_of_two_unknown_options",
     {"--no-such-option", THE_DESIGN, "-x"},
     std::nullopt,
     2,
     "",
     "pe-kv-host: error: unknown option \"--no-such-option\"\n"},
    {"misspelt_option",
     {THE_DESIGN, "--fromat", "json"},
     std::nullopt,
     2,
     "",
     "pe-kv-host: error: unknown option \"--fromat\" (did you mean \"--format\"?)\n"},
    {"misspelt_option_with_its_value",
     {THE_DESIGN, "--kep-going=1"},
     std::nullopt,
     2,
     "",
     "pe-kv-host: error: unknown option \"--kep-going=1\" (did you mean \"--keep-going\"?)\n"},
    {"option_after_double_dash",
     {THE_DESIGN, "--", "-V"},
     std::nullopt,
     2,
     "",
     "pe-kv-host: error: unexpected argument \"-V\": DESIGN is given once\n"},
    {"second_design",
     {THE_DESIGN, "other.json"},
     std::nullopt,
     2,
     "",
     "pe-kv-host: error: unexpected argument \"other.json\": DESIGN is given once\n"},
    {"unknown_format",
     {THE_DESIGN, "--format", "xml"},
     std::nullopt,
     2,
     "",
     "pe-kv-host: error: --format: unknown report format \"xml\"; expected one of: text, "},
    {"misspelt_format",
     {THE_DESIGN, "--format", "jsno"},
     std::nullopt,
     2,
     "",
     "pe-kv-host: error: --format: unknown report format \"jsno\" (did you mean \"json\"?); "
     "expected one of: text, json, csv, html, summary\n"},
    {"format_without_value",
     {THE_DESIGN, "--format"},
     std::nullopt,
     2,
     "",
     "pe-kv-host: error: --format: requires a value (FORMAT)\n"},
    {"format_twice",
     {THE_DESIGN, "--format", "json", "--format", "text"},
     std::nullopt,
     2,
     "",
     "pe-kv-host: error: --format: given more than once\n"},
    {"output_without_value",
     {THE_DESIGN, "--output"},
     std::nullopt,
     2,
     "",
     "pe-kv-host: error: --output: requires a value (FILE)\n"},
    {"short_output_without_value",
     {THE_DESIGN, "-o"},
     std::nullopt,
     2,
     "",
     "pe-kv-host: error: --output: requires a value (FILE)\n"},
    {"short_and_long_output",
     {THE_DESIGN, "-o", "a.txt", "--output", "b.txt"},
     std::nullopt,
     2,
     "",
     "pe-kv-host: error: --output: given more than once\n"},
    {"negative_top",
     {THE_DESIGN, "--top", "-1"},
     std::nullopt,
     2,
     "",
     "pe-kv-host: error: --top: expected an integer from 0 to 2147483647, found \"-1\"\n"},
    {"no_digits",
     {THE_DESIGN, "--digits", "0"},
     std::nullopt,
     2,
     "",
     "pe-kv-host: error: --digits: expected an integer from 1 to 17, found \"0\"\n"},
    {"more_digits_than_a_double_holds",
     {THE_DESIGN, "--digits", "18"},
     std::nullopt,
     2,
     "",
     "pe-kv-host: error: --digits: expected an integer from 1 to 17, found \"18\"\n"},
    {"no_jobs",
     {THE_DESIGN, "--jobs", "0"},
     std::nullopt,
     2,
     "",
     "pe-kv-host: error: --jobs: expected an integer from 1 to 1024, found \"0\"\n"},
    {"more_jobs_than_allowed",
     {THE_DESIGN, "--jobs", "1025"},
     std::nullopt,
     2,
     "",
     "pe-kv-host: error: --jobs: expected an integer from 1 to 1024, found \"1025\"\n"},
    {"vid_max_of_zero",
     {THE_DESIGN, "--vid-max", "0"},
     std::nullopt,
     2,
     "",
     "pe-kv-host: error: --vid-max: expected a positive voltage, in the design's voltage unit "
     "or with V, mV or uV after it (900, 900mV, 0.9V), found \"0\"\n"},
    {"vid_max_in_an_unknown_unit",
     {THE_DESIGN, "--vid-max", "900kV"},
     std::nullopt,
     2,
     "",
     "pe-kv-host: error: --vid-max: expected a positive voltage"},
    {"vid_max_with_a_unit", {THE_DESIGN, "--vid-max", "0.9V"}, std::nullopt, 0, REPORT, ""},
    {"vid_max_between_two_voltages_of_the_design",
     {THE_DESIGN, "--vid-max", "850.5uV"},
     std::nullopt,
     2,
     "",
     "pe-kv-host: error: --vid-max 850.5uV: 0.8505 mV is not a voltage that the design can "
     "give: a whole number of mV from 1 to 2147483647\n"},
    {"supply_without_a_voltage",
     {THE_DESIGN, "--supply", "3030"},
     std::nullopt,
     2,
     "",
     "pe-kv-host: error: --supply: expected RAIL=V, a rail kind (an integer) and a positive "
     "voltage"},
    {"supply_of_a_rail_that_nothing_has",
     {THE_DESIGN, "--supply", "3030=800"},
     std::nullopt,
     2,
     "",
     "pe-kv-host: error: --supply 3030=800 mV: no element of the design is supplied by rail "
     "3030\n"},
    {"supply_of_a_rail_twice",
     {THE_DESIGN, "--supply", "3030=800", "--supply", "3030=0.7V"},
     std::nullopt,
     2,
     "",
     "pe-kv-host: error: --supply: rail 3030 is given twice (3030=800 and 3030=0.7V)\n"},
    {"instance_without_pattern",
     {THE_DESIGN, "--instance"},
     std::nullopt,
     2,
     "",
     "pe-kv-host: error: --instance: requires a value (PATTERN)\n"},
    // The range is given in plain numbers, whatever the value.
    {"negative_debug_level",
     {THE_DESIGN, "--debug-level", "-1"},
     std::nullopt,
     2,
     "",
     "pe-kv-host: error: --debug-level: expected an integer from 0 to 2147483647, found "
     "\"-1\"\n"},
    {"debug_level_beyond_an_int",
     {THE_DESIGN, "--debug-level=2147483648"},
     std::nullopt,
     2,
     "",
     "pe-kv-host: error: --debug-level: expected an integer from 0 to 2147483647, found "
     "\"2147483648\"\n"},
    {"debug_level_of_20_digits",
     {THE_DESIGN, "--debug-level", "99999999999999999999"},
     std::nullopt,
     2,
     "",
     "pe-kv-host: error: --debug-level: expected an integer from 0 to 2147483647, found "
     "\"99999999999999999999\"\n"},
    {"debug_level_fraction",
     {THE_DESIGN, "--debug-level", "1.5"},
     std::nullopt,
     2,
     "",
     "pe-kv-host: error: --debug-level: expected an integer from 0 to 2147483647, found "
     "\"1.5\"\n"},
    {"debug_level_hexadecimal",
     {THE_DESIGN, "--debug-level", "0x10"},
     std::nullopt,
     2,
     "",
     "pe-kv-host: error: --debug-level: expected an integer from 0 to 2147483647, found "
     "\"0x10\"\n"},
    {"debug_level_that_would_clear_the_screen",
     {THE_DESIGN, "--debug-level", "\x1b[2J"},
     std::nullopt,
     2,
     "",
     "pe-kv-host: error: --debug-level: expected an integer from 0 to 2147483647, found "
     "\"\\u001B[2J\"\n"},
    {"debug_level_empty",
     {THE_DESIGN, "--debug-level="},
     std::nullopt,
     2,
     "",
     "pe-kv-host: error: --debug-level: requires a value (N)\n"},
    {"highest_debug_level",
     {THE_DESIGN, "--debug-level", "2147483647"},
     std::nullopt,
     0,
     REPORT,
     ""},
    {"debug_level_with_leading_zeros",
     {THE_DESIGN, "--debug-level", "0010"},
     std::nullopt,
     0,
     REPORT,
     ""},
    {"help", {"--help"}, std::nullopt, 0, "Usage: pe-kv-host [OPTIONS] DESIGN\n", ""},
    {"help_wins_over_a_missing_design", {"-h", "--format", "json"}, std::nullopt, 0, "Usage: ", ""},
    {"version", {"--version"}, std::nullopt, 0, "pe-kv-host (pe_kv) ", ""},
};

// Writes the good design once and runs each row against it. Which checks apply follows from the
// row's texts and not from its status: an empty text demands an empty stream, and the kind of
// message decides how many lines there must be.
TEST_F(ReferenceHostCli, EachCommandLineHasItsStatusAndMessage)
{
    const std::string path = design(GOOD_DESIGN);
    for (const COMMAND_LINE& line : COMMAND_LINES) {
        SCOPED_TRACE(line.m_name);
        std::vector<std::string> arguments = line.m_arguments;
        // The table is const, so the replacement works on a copy. Only an argument that equals the
        // placeholder as a whole is replaced. std::replace takes the old and the new value as one
        // type, hence the conversion to std::string.
        std::replace(arguments.begin(), arguments.end(), std::string(THE_DESIGN), path);
        const RUN result = run(arguments, line.m_input);
        EXPECT_EQ(result.m_status, line.m_status);
        // Emptiness needs a comparison of its own, because every text starts with the empty string
        // and StartsWith would accept any output here.
        if (line.m_stdout.empty()) {
            EXPECT_EQ(result.m_stdout, "");
        } else {
            EXPECT_THAT(result.m_stdout, StartsWith(line.m_stdout));
        }
        if (line.m_stderr.empty()) {
            EXPECT_EQ(result.m_stderr, "");
            // A row without a message has nothing more to check; the counts of lines and the hint
            // below apply to failures only.
            continue;
        }
        EXPECT_THAT(result.m_stderr, StartsWith(line.m_stderr));
        const bool is_design_error = line.m_stderr.find("<stdin>") != std::string::npos;
        const std::size_t lines = static_cast<std::size_t>(
            std::count(result.m_stderr.begin(), result.m_stderr.end(), '\n'));
        // A design error is a single line without the hint, as the command line was in order. A
        // bad command line gives two lines, its message and the hint; the newline put before the
        // hint in the check makes sure that it starts a line of its own.
        if (is_design_error) {
            EXPECT_EQ(lines, 1U) << result.m_stderr;
        } else {
            EXPECT_EQ(lines, 2U) << result.m_stderr;
            EXPECT_THAT(result.m_stderr, testing::EndsWith("\n" + std::string(HELP_HINT)));
        }
        EXPECT_EQ(folder_contents(), std::vector<std::string>{"design.json"});
    }
}

// --help as a terminal of 80 columns shows it, and as help2man reads it for
// the manual page: every description two blanks at least after its option or
// argument, its further lines under its first, and after the options the
// exit statuses, each with its meaning.
TEST_F(ReferenceHostCli, HelpFitsTheTerminalAndListsTheExitStatuses)
{
    const RUN help = run({"--help"});
    ASSERT_EQ(help.m_status, 0);
    EXPECT_EQ(help.m_stderr, "");
    // Group 1 runs from the start of the line to the description, blanks included, so its length
    // is the column where the description starts, counted from 0. Group 2 is the option, argument
    // or status number alone. For "  -h, --help  " with two blanks at the end, group 1 is 2 + 10 +
    // 2 = 14 characters long. The description must begin with a capital letter.
    const std::regex entry("(  ([-A-Z][^ ]*(, -[^ ]+)?( [A-Z]+)?|[0-9]+)  +)[A-Z].*");
    std::istringstream lines(help.m_stdout);
    // The loop carries two things from line to line: the heading it is under, empty outside any
    // section, and the column of the latest description, 0 while the section has none yet.
    std::string section;
    std::size_t column = 0;
    std::vector<std::string> statuses;
    for (std::string line; std::getline(lines, line);) {
        SCOPED_TRACE(line);
        EXPECT_LE(line.size(), 80U);
        std::smatch match;
        // A heading, which ends in a colon, opens a section, and an empty line closes it by
        // storing an empty name. Both reset the column, so that a further line cannot lean on an
        // entry of the section before.
        if (line.empty() || line.back() == ':') {
            section = line;
            column = 0;
        } else if (section.empty()) {
            // Text outside the sections, such as the usage line at the top, has only its width
            // checked.
            continue;
        } else if (line.compare(0, 3, "   ") == 0) {
            EXPECT_NE(column, 0U) << "a further line of nothing";
            EXPECT_EQ(line.find_first_not_of(' '), column) << "not under the line before";
        } else if (std::regex_match(line, match, entry)) {
            column = static_cast<std::size_t>(match.length(1));
            // Only the numbers under this heading are collected. They are compared as a list
            // below, so their order counts as well as their presence.
            if (section == "Exit status:") {
                statuses.push_back(match.str(2));
            }
        } else {
            ADD_FAILURE() << "not an option, argument or status with its description";
        }
    }
    EXPECT_EQ(statuses, (std::vector<std::string>{"0", "1", "2", "3", "4"}));
    EXPECT_THAT(help.m_stdout, HasSubstr("\nOptions:\n  -h, --help  "));
    EXPECT_THAT(help.m_stdout, HasSubstr("\n  --keep-going  "));
    const RUN version = run({"--version"});
    EXPECT_EQ(version.m_status, 0);
    EXPECT_THAT(version.m_stdout, HasSubstr("\ndesign format 3, report format 3\n"));
}

// A report already stands at the output path before the run, so the test can tell a file left
// alone from one emptied or replaced. Elements are numbered from 1 across the blocks: the first
// block has #1 to #3, so the top level of top/z is #4. The place 4:5 is the line and column of
// that block's opening brace in the design.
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
        "  PE_KV: power/pe_kv/pe_kv_zeb.cpp:LINE: m_top_level_type == GRX_MICRO_TNODES_Z1565A\n"
        "  in the design: " +
            path + ":4:5: /blocks/1\n");
    EXPECT_EQ(read_text(output), "the previous report\n");
    EXPECT_EQ(folder_contents(), (std::vector<std::string>{"design.json", "report.json"}));
}

// The run gives no --debug-level, yet the message of level 2 must come out with the error. One
// unbroken substring holds the failing operation, the debug message and the start of the check's
// own line, which fixes their order.
TEST_F(ReferenceHostCli, TheStopShowsTheDebugMessagesBeforeTheError)
{
    // The place expected at the end, 3:25, is the opening brace of the sub-block: nine blanks lead
    // the third line, and "sub_blocks", the colon, a blank and the bracket take it to column 24.
    // Reindenting this text changes that number.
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
    // The element's kind is its own: the failure followed no input of the
    // design, and only the element's place is named.
    EXPECT_THAT(result.m_stderr,
                testing::EndsWith(": Unhandled POWER_ELEMENT type in annotate_toggle_rate\n"
                                  "  in the design: " +
                                  path + ":3:25: /blocks/0/sub_blocks/0\n"));
}

// Runs the same design that stops with status 3 in the test without --keep-going, and reads from
// the JSON report what became of each element. The status stays 3, but now a report is written.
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
    const nlohmann::json report = json_report(output);
    EXPECT_EQ(report["internal_errors"], 3);
    const nlohmann::json& elements = report["elements"];
    ASSERT_EQ(elements.size(), 5U);
    // The two arrays run in step with the elements of the report, so index 3 is element #4, the
    // refused constructor. Its sub-block at index 4 is skipped and counts as no error, which
    // leaves the three at indices 1 to 3.
    const char* const statuses[] = {"ok", "internal_error", "internal_error", "internal_error",
                                    "skipped"};
    const char* const operations[] = {"", "annotate_power", "annotate_toggle_rate", "constructor",
                                      ""};
    for (std::size_t index = 0; index < elements.size(); ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(elements[index]["status"], statuses[index]);
        // An empty operation stands for an element without an error of its own; for it the report
        // must hold null in that field, not an object with empty values.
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

// Writes over an existing file, repeats the run to standard output and with the short option, and
// then aims at a folder that does not exist. The list of names after each part shows that no
// temporary file stays behind, whether the run succeeded or failed.
TEST_F(ReferenceHostCli, OutputReplacesAFileWholeAndFailsCleanlyWhereItCannotWrite)
{
    const std::string path = design(R"({"format_version": 1, "blocks": [
        {"instance": "top/a", "top_level_kind": 8809}]})");
    const fs::path output = m_folder / "report.txt";
    // Much longer than a report on one block, so that a write over the old content without cutting
    // it off would leave a tail of x and fail the comparison with the printed report.
    write_text(output, std::string(100000, 'x'));
    const RUN written = run({path, "--output", output.string()});
    EXPECT_EQ(written.m_status, 0) << written.m_stderr;
    EXPECT_EQ(written.m_stdout, "");
    const RUN printed = run({path});
    // The file and the printed report must agree to the byte, so the report may hold nothing that
    // differs between two runs or tells where it was sent.
    EXPECT_EQ(read_text(output), printed.m_stdout);
    EXPECT_THAT(printed.m_stdout, StartsWith("pe-kv-host "));
    EXPECT_THAT(printed.m_stdout, HasSubstr("power report\n  design        "));
    EXPECT_EQ(folder_contents(), (std::vector<std::string>{"design.json", "report.txt"}));

    // -o is --output, as scripts that compare two runs write it.
    const fs::path short_output = m_folder / "short.txt";
    const RUN short_written = run({path, "-o", short_output.string()});
    EXPECT_EQ(short_written.m_status, 0) << short_written.m_stderr;
    EXPECT_EQ(read_text(short_output), printed.m_stdout);
    // Removed so that the last check of the folder can expect the same two names as before.
    fs::remove(short_output);

    // The missing folders are not created for the user: the run ends with status 1, and the folder
    // lists the same names afterwards.
    const RUN nowhere = run({path, "--output", (m_folder / "no/such/folder.json").string()});
    EXPECT_EQ(nowhere.m_status, 1);
    EXPECT_THAT(nowhere.m_stderr,
                HasSubstr("pe-kv-host: error: cannot create a file in the folder"));
    EXPECT_EQ(folder_contents(), (std::vector<std::string>{"design.json", "report.txt"}));
}

// A power of 1.5e308 scaled by (900 / 800)^2 is beyond the range of a
// double.
const char* const OVERFLOWING_DESIGN = R"({"format_version": 1, "blocks": [
    {"instance": "top/a/b/pair_0/ch_0", "top_level_kind": 8292,
     "defaults": {"vid_bin": true, "vid_max_voltage": 900, "supplies": {"3030": 800}},
     "top_level": {"power": {"3030": 1.5e308}},
     "sub_blocks": [{"kind": 8318, "port_attr_map": {"ports": []}, "power": {"3030": 0.5}},
                    {"kind": KIND, "port_attr_map": {"ports": []}}]}]})";

// Both cases overflow the power of the top level. With kind 8319 that is all that goes wrong and
// the status is 4; with kind 8324 an element fails as well, and the internal error then decides
// the status.
TEST_F(ReferenceHostCli, AnOverflowedScalingIsStatus4InEveryFormatAndAnInternalErrorStill3)
{
    struct CASE
    {
        const char* m_kind;
        std::vector<std::string> m_options;
        int m_status;
        // The whole of standard error, so in the second case the overflow is told by the report
        // alone and not by a line of its own.
        const char* m_message;
    };
    const CASE cases[] = {
        {"8319",
         {},
         4,
         "pe-kv-host: 1 power overflowed in the VID-max scaling, recorded in the report\n"},
        {"8324", {"--keep-going"}, 3, "pe-kv-host: 1 internal error recorded in the report\n"},
    };
    for (const CASE& test_case : cases) {
        std::string json = OVERFLOWING_DESIGN;
        // The placeholder is in capitals and the search tells case apart, so the "kind" keys are
        // passed over. The text is copied afresh for each case because the replacement uses the
        // placeholder up.
        json.replace(json.find("KIND"), 4, test_case.m_kind);
        const std::string path = design(json);
        // The formats come from the program's own list, so one that is added there is tested here
        // without a change. Each round writes to the same path, over the report of the round
        // before.
        for (const std::string& format : pe_kv_host::report_format_names()) {
            SCOPED_TRACE(testing::Message() << test_case.m_kind << " " << format);
            const fs::path output = m_folder / "report";
            std::vector<std::string> arguments{path, "--format", format, "--output",
                                               output.string()};
            arguments.insert(arguments.end(), test_case.m_options.begin(),
                             test_case.m_options.end());
            const RUN result = run(arguments);
            EXPECT_EQ(result.m_status, test_case.m_status);
            EXPECT_EQ(result.m_stderr, test_case.m_message);
            EXPECT_THAT(read_text(output), HasSubstr("overflow"));
            if (std::string(format) == "json") {
                const nlohmann::json report = json_report(output);
                EXPECT_EQ(report["overflows"], 1);
                EXPECT_EQ(report["elements"][0]["power"][0]["state"], "overflow");
                // Only the sub-block's 0.5 is left in the sum, scaled by (900 / 800)^2 = 81 / 64
                // to 0.6328125. A double holds that value exactly, so plain equality will do. An
                // overflow added in would have made the total infinite.
                EXPECT_EQ(report["totals"][0]["after"], 0.5 * 81.0 / 64.0)
                    << "the sum leaves the overflow out";
            }
        }
    }
}

// Uses the failing design throughout, with --keep-going to get a report in spite of its errors,
// and looks in the text for what each option adds, limits or refuses.
TEST_F(ReferenceHostCli, TheReportOptionsChooseWhatTheTextShows)
{
    // The failing design, with a power on each block.
    std::string json = FAILING_DESIGN;
    const std::string power = "\"top_level\": {\"power\": {\"3030\": 0.5}}, ";
    // The search must move past the key it has just found. After the insertion that key starts
    // power.size() further on, and one more steps over its opening quote; without this the loop
    // would find the same key again and insert without end.
    for (std::size_t at = 0; (at = json.find("\"top_level_kind\"", at)) != std::string::npos;
         at += power.size() + 1) {
        json.insert(at, power);
    }
    const std::string path = design(json);
    // Both lists are cut to one entry, but their titles still give the full counts, 2 blocks and 5
    // elements. The detail falls back to the three elements with an internal error, as no option
    // selects others.
    const RUN summary = run({path, "--keep-going", "--top", "1", "--digits", "2"});
    EXPECT_EQ(summary.m_status, 3);
    EXPECT_THAT(summary.m_stdout,
                HasSubstr("Dynamic power by block, highest first: the 1 highest of 2"));
    EXPECT_THAT(summary.m_stdout, HasSubstr("Dynamic power of the 1 highest elements of 5"));
    EXPECT_THAT(summary.m_stdout, HasSubstr("\n    1 more level under top         2"));
    EXPECT_THAT(summary.m_stdout, HasSubstr("Element detail: 3 elements with an internal error"));
    EXPECT_THAT(summary.m_stdout, HasSubstr("  100 %\n")) << "--digits 2 shows 100 %, not 1e+02 %";
    // Several patterns select what any of them matches: top/z has two elements and top/a* finds
    // the three of top/a/b/pair_0/ch_0, five together. The star thus also matches across slashes.
    const RUN selected = run({path, "--keep-going", "--instance", "top/z", "--instance", "top/a*"});
    EXPECT_THAT(selected.m_stdout,
                HasSubstr("Element detail: 5 elements that --instance selects\n"));
    EXPECT_THAT(selected.m_stdout, HasSubstr("\n#5 PE_KV_ZEB sub-block, block top/z\n"));
    EXPECT_THAT(selected.m_stdout, HasSubstr("Dynamic power that --instance selects\n"));
    // The block top/z was given 0.5 W too, but the constructor of its top level was refused, so it
    // counts as 0 W. The row for all patterns therefore shows the 500 mW of the other block alone.
    EXPECT_THAT(selected.m_stdout, HasSubstr("\n  top/z               2         1       0 W"));
    EXPECT_THAT(selected.m_stdout, HasSubstr("\n  any of them         5         1  500.0 mW"));
    // A pattern that selects nothing, or is none, says so, and nothing is
    // written.
    const struct
    {
        const char* m_pattern;
        // Matched as a part of standard error. The last pattern is top followed by a single
        // backslash, which the message shows doubled, as it escapes what it quotes.
        const char* m_message;
    } refused[] = {
        {"x*", "pe-kv-host: error: --instance \"x*\" matches no element's instance path or "
               "block\n"},
        {"top/[a", "--instance: not a valid pattern, \"top/[a\": a [ that no ] closes"},
        {"top\\", "--instance: not a valid pattern, \"top\\\\\": a \\ at the end escapes nothing"},
    };
    // Each bad pattern comes after a good one, so a match of top/z must not hide it. The status is
    // 2 and not the 3 that this design gives otherwise, and not even part of a report may be
    // printed.
    for (const auto& pattern : refused) {
        SCOPED_TRACE(pattern.m_pattern);
        const RUN refusal =
            run({path, "--keep-going", "--instance", "top/z", "--instance", pattern.m_pattern});
        EXPECT_EQ(refusal.m_status, 2);
        EXPECT_EQ(refusal.m_stdout, "");
        EXPECT_THAT(refusal.m_stderr, HasSubstr(pattern.m_message));
    }
    // With --detail the elements that had no error, the good one and the skipped one, are listed
    // beside the three that failed.
    const RUN everything = run({path, "--keep-going", "--detail"});
    EXPECT_THAT(everything.m_stdout, HasSubstr("Element detail: 5 elements, every one"));
}

} // namespace
