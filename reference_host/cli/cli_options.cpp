/*
 * Turns the program's arguments into CLI_OPTIONS. The options are declared on a CLI11 parser that
 * writes straight into local variables; after the parse, the what-if arguments and the format name
 * are converted to their final types. When there is nothing to run, because help or the version
 * was asked for or the command line is wrong, the text has already been printed, the result is
 * empty and the status to exit with is set. On success the status is left as it was.
 */
#include "reference_host/cli/cli_options.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include "reference_host/cli/compare_cli.h"
#include "reference_host/cli/design_argument.h"
#include "reference_host/cli/exit_status.h"
#include "reference_host/cli/help_formatter.h"
#include "reference_host/cli/option_checks.h"
#include "reference_host/cli/report_cli_options.h"
#include "reference_host/cli/what_if_cli_options.h"
#include "reference_host/design/design_reader.h"
#include "reference_host/report/json_report.h"
#include "reference_host/text/nearest_name.h"
#include "reference_host/text/readable_text.h"

namespace pe_kv_host {

namespace {

// The rows come from the EXIT_STATUS_MEANINGS table, so a status added there appears in the help
// with no change here.
std::string exit_statuses_help()
{
    std::vector<std::pair<std::string, std::string>> rows;
    for (const EXIT_STATUS_MEANING& meaning : EXIT_STATUS_MEANINGS) {
        rows.emplace_back(std::to_string(meaning.m_status), meaning.m_meaning);
    }
    return help_section("Exit status", rows);
}

std::string compare_statuses_help()
{
    return help_section(fmt::format("Exit status of {}", COMPARE_COMMAND),
                        compare_status_meanings());
}

// The first argument that no option took and that is written as an option,
// not after "--". It is named before anything else that is wrong with the
// command line, which it likely explains ("-V" leaves DESIGN missing).
std::optional<std::string> unknown_option(const CLI::App& app)
{
    for (const std::string& argument : app.remaining()) {
        if (argument == "--") {
            return std::nullopt;
        }
        // A lone "-" is one character long and is passed over, as it is an argument and not an
        // option.
        if (argument.size() > 1 && argument.front() == '-') {
            return argument;
        }
    }
    return std::nullopt;
}

// The long option that `argument` ("--fromat", "--fromat=json") was likely
// meant to be. A short option is one letter, too short to guess from.
std::string did_you_mean_option(const CLI::App& app, const std::string& argument)
{
    if (argument.rfind("--", 0) != 0) {
        return std::string();
    }
    std::vector<std::string> names;
    // DESIGN is among these options too, but it is positional and has no long name, so it is never
    // suggested.
    for (const CLI::Option* const option : app.get_options()) {
        for (const std::string& name : option->get_lnames()) {
            names.push_back("--" + name);
        }
    }
    // Only the part before "=" is compared: "--fromat=json" is looked up as "--fromat". Without an
    // "=", find gives npos and the whole argument is taken.
    return did_you_mean(std::string_view(argument).substr(0, argument.find('=')),
                        {names.begin(), names.end()});
}

// What is wrong with the command line, in the words of the design's
// messages. CLI11's own text stands where it reads well already.
std::string command_line_problem(const CLI::App& app, const CLI::ParseError& error)
{
    if (const std::optional<std::string> option = unknown_option(app)) {
        return fmt::format("unknown option \"{}\"{}", readable_text(*option),
                           did_you_mean_option(app, *option));
    }
    // The message can name DESIGN outright because it is the only option that parse_command_line
    // marks as required. Another required option would need a message of its own.
    if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr) {
        return fmt::format("DESIGN is required: a design file, or {} for the standard input",
                           STANDARD_INPUT_ARGUMENT);
    }
    if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
        std::vector<std::string> extras = app.remaining();
        // The separator can be among the leftovers, but it is not what the user gave too much of:
        // for "a.json -- b.json" the message should name b.json.
        extras.erase(std::remove(extras.begin(), extras.end(), "--"), extras.end());
        return fmt::format("unexpected argument \"{}\": DESIGN is given once",
                           readable_text(extras.empty() ? std::string() : extras.front()));
    }
    // CLI11 names the option before a colon, and says little more that reads well.
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) {
        // Without a colon, the whole text is looked up. A name that matches no option gives null,
        // and CLI11's own text is used at the end.
        const std::string text = error.what();
        const CLI::Option* const option = app.get_option_no_throw(text.substr(0, text.find(':')));
        // More than one value means a repeat, such as "--jobs 2 --jobs 4"; otherwise the value is
        // missing, as in a final "--jobs".
        if (option != nullptr && option->count() > 1) {
            return fmt::format("{}: given more than once", option->get_name());
        }
        if (option != nullptr) {
            // The type name is the one set with type_name below, such as FORMAT or FILE, so an
            // option that takes a value needs one for this message to read well.
            return fmt::format("{}: requires a value ({})", option->get_name(),
                               option->get_type_name());
        }
    }
    // Values refused by a check arrive here as well, so the text of the validators below is what
    // the user reads.
    return without_controls(error.what());
}

} // namespace

// The order matters: everything is declared before the parse, and what depends on several
// arguments or on a checked name is worked out after it.
std::optional<CLI_OPTIONS> parse_command_line(int argc, char** argv, int& status)
{
    // The compare command is only described here. No subcommand is declared for it, so its name
    // would be taken as DESIGN if it came to this parser.
    CLI::App app(fmt::format("Runs a design through the pe_kv power elements as the engine does, "
                             "and writes the power report. It reads designs of format version {} "
                             "and writes JSON reports of format version {}. "
                             "pe-kv-host {} OLD NEW compares two JSON reports and says what "
                             "changed, the largest change first (its options: pe-kv-host {} "
                             "--help); a design file named {} is then given as ./{}.",
                             DESIGN_FORMAT_VERSION, JSON_REPORT_FORMAT_VERSION, COMPARE_COMMAND,
                             COMPARE_COMMAND, COMPARE_COMMAND, COMPARE_COMMAND),
                 "pe-kv-host");
    app.formatter(std::make_shared<HELP_FORMATTER>());
    app.footer(exit_statuses_help() + "\n" + compare_statuses_help());
    // The first line is the program, the package and its version, as help2man
    // and packaging tools read it.
    app.set_version_flag(
        "--version", fmt::format("pe-kv-host (pe_kv) {}\ndesign format {}, report format {}",
                                 PE_KV_VERSION, DESIGN_FORMAT_VERSION, JSON_REPORT_FORMAT_VERSION));
    // CLI11 keeps references to these fields, and to format and what_if below, and writes to them
    // during the parse, so they must all outlive it. A field whose option is not given keeps its
    // initial value.
    CLI_OPTIONS options;
    app.add_option("DESIGN", options.m_design,
                   fmt::format("The design file (JSON), or {} to read it from standard input",
                               STANDARD_INPUT_ARGUMENT))
        ->required();
    const std::vector<std::string> formats = report_format_names();
    // The first name in the list is the default, and the help text lists the others after it.
    // Reordering report_format_names therefore changes the default, and the list must not be
    // empty.
    std::string format = formats.front();
    app.add_option("--format", format,
                   fmt::format("The report format: {} (default) or {}", formats.front(),
                               fmt::join(formats.begin() + 1, formats.end(), ", ")))
        ->type_name("FORMAT")
        ->check(one_of(formats, "report format"));
    app.add_option("-o,--output", options.m_output,
                   "Write the report to FILE instead of standard output (- is standard "
                   "output); a file is replaced whole or not at all, a device or FIFO is "
                   "written as it stands")
        ->type_name("FILE")
        ->check(CLI::Validator(
            [](const std::string& path) {
                // A CLI11 validator returns the text of the problem, and an empty text accepts the
                // value. An empty path is refused here, while parsing, before any design is read.
                return path.empty() ? "an empty FILE names no file (- is standard output)" : "";
            },
            ""));
    app.add_flag("--keep-going", options.m_keep_going,
                 "Record an element's internal error in the report and go on with the others");
    // CLI11 applies a transform to the argument's text before converting it to the field's type,
    // so a number out of range is refused with the range's message and not as a failed conversion.
    app.add_option("--debug-level", options.m_debug_level,
                   fmt::format("Show the debug messages of level N and below on standard error "
                               "(N from 0, the default, to {})",
                               std::numeric_limits<int>::max()))
        ->type_name("N")
        ->transform(integer_from_to(0, std::numeric_limits<int>::max()));
    add_report_options(app, options.m_report);
    // Holds the what-if arguments as they were given; they become voltage overrides only once the
    // whole command line has parsed.
    WHAT_IF_ARGUMENTS what_if;
    add_what_if_options(app, what_if);
    app.add_option("--jobs", options.m_jobs,
                   fmt::format("Run the design on N threads at once, no more than the "
                               "processors that the program may run on (N from 1 to {}; "
                               "default: one for each of them); the report is the same for "
                               "every N",
                               MAX_JOBS))
        ->type_name("N")
        ->transform(integer_from_to(1, MAX_JOBS));
    app.add_option("--max-errors", options.m_max_errors,
                   "Show the first N errors of a design that has several, in the file's order, "
                   "then how many more it has (N from 0, all of them, to 2147483647; default "
                   "20)")
        ->type_name("N")
        ->transform(integer_from_to(0, std::numeric_limits<int>::max()));
    app.add_flag("--timings", options.m_timings,
                 "Show the time and peak memory of the run (reading the design, the flow and "
                 "the report's elements, as they stream) and of the report's end on standard "
                 "error");
    // CLI::Success is itself a kind of ParseError, so its handler has to come first; in the other
    // order, --help would be reported as an error.
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& done) {
        // --help and --version, on standard output.
        status = app.exit(done) == 0 ? EXIT_STATUS_SUCCESS : EXIT_STATUS_FAILURE;
        return std::nullopt;
    } catch (const CLI::ParseError& error) {
        // The problem goes to standard error, which keeps standard output free for the report.
        fmt::print(stderr, "{}: error: {}\nTry '{} --help' for more information.\n", app.get_name(),
                   command_line_problem(app, error), app.get_name());
        status = EXIT_STATUS_BAD_INPUT;
        return std::nullopt;
    }
    std::string problem;
    // These arguments can still be wrong after a clean parse. An empty result means that the
    // problem text says why, and it is shown in the same form as a parse error, with the same
    // status.
    std::optional<VOLTAGE_OVERRIDES> overrides = what_if_overrides(what_if, problem);
    if (!overrides) {
        fmt::print(stderr, "{}: error: {}\nTry '{} --help' for more information.\n", app.get_name(),
                   problem, app.get_name());
        status = EXIT_STATUS_BAD_INPUT;
        return std::nullopt;
    }
    options.m_overrides = std::move(*overrides);
    // The result is used without a test because format is either the default or a name that one_of
    // accepted from the same list. This holds as long as report_format_from_name knows every name
    // that report_format_names gives.
    options.m_format = *report_format_from_name(format);
    return options;
}

} // namespace pe_kv_host
