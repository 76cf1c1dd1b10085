/*
 * Compares two power reports and turns the outcome into an exit status that a script can test.
 * Control runs from run_compare() through parse(), which fills the options or ends the run, to
 * compare(), which settles the destination, opens both reports, streams them through a comparison
 * and writes the result. When the two reports turn out to use different power units, both are read
 * again with a conversion factor. Failures travel as exceptions to run_compare(), which prints one
 * message and returns the trouble status, so a difference found is never confused with a run that
 * failed.
 */
#include "reference_host/cli/compare_cli.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include "reference_host/cli/design_argument.h"
#include "reference_host/cli/help_formatter.h"
#include "reference_host/cli/option_checks.h"
#include "reference_host/cli/report_destination.h"
#include "reference_host/compare/compare_format.h"
#include "reference_host/compare/report_comparison.h"
#include "reference_host/compare/report_input_error.h"
#include "reference_host/flow/diagnostic.h"
#include "reference_host/report/json_report.h"
#include "reference_host/report/report_options.h"
#include "reference_host/report/report_output.h"
#include "reference_host/text/readable_text.h"

namespace pe_kv_host {

namespace {

constexpr const char* PROGRAM = "pe-kv-host compare";

struct COMPARE_CLI_OPTIONS
{
    std::string m_old;
    std::string m_new;
    REPORT_FORMAT m_format = REPORT_FORMAT::TEXT;
    std::optional<std::string> m_output;
    int m_digits = REPORT_OPTIONS::DEFAULT_DIGITS;
    COMPARE_OPTIONS m_compare;
};

// Builds a check that CLI11 runs on an option's text before converting it. The check keeps only
// the pointer `what`, so the text behind it must outlive the parser; the callers pass literals.
CLI::Validator non_negative_number(const char* what)
{
    return CLI::Validator(
        [what](const std::string& value) {
            std::size_t used = 0;
            // Starts out of range, so that text which std::stod rejects by throwing, such as "abc"
            // or "1e999", fails the test below as well.
            double number = -1.0;
            try {
                number = std::stod(value, &used);
            } catch (const std::exception&) {
                used = 0;
            }
            // The whole text must be the number: "5x" converts to 5 but uses 1 of its 2 characters
            // and is refused. std::stod also takes "inf" and "nan", which isfinite() turns away.
            if (value.empty() || used != value.size() || !std::isfinite(number) || number < 0.0) {
                return fmt::format("expected {}, a number of 0 or more, found \"{}\"", what,
                                   readable_text(value));
            }
            // An empty string tells CLI11 that the value passed; other text is the error message.
            return std::string();
        },
        "");
}

// Returns the checked options, or none with `status` set when the run ends here. On success
// `status` is left as the caller had it.
std::optional<COMPARE_CLI_OPTIONS> parse(int argc, char** argv, int& status)
{
    CLI::App app(fmt::format("Compares two JSON reports of pe-kv-host (report format versions {} "
                             "to {}, or their summaries, whose totals alone it compares) and "
                             "says what changed: the dynamic power per rail, class, hierarchy "
                             "level and block, and per element each power entry, internal error "
                             "and report entry, the largest change first.",
                             REPORT_READER::OLDEST_FORMAT_VERSION, JSON_REPORT_FORMAT_VERSION),
                 PROGRAM);
    app.formatter(std::make_shared<HELP_FORMATTER>());
    app.footer(help_section("Exit status", compare_status_meanings()));
    COMPARE_CLI_OPTIONS options;
    // Positional arguments are filled in the order they are added, so OLD must be added before
    // NEW.
    app.add_option("OLD", options.m_old,
                   fmt::format("The report to compare against (JSON), or {} for standard input",
                               STANDARD_INPUT_ARGUMENT))
        ->required();
    app.add_option("NEW", options.m_new,
                   fmt::format("The report to compare (JSON), or {} for standard input",
                               STANDARD_INPUT_ARGUMENT))
        ->required();
    // A comparison has no summary of its own: its JSON is already small.
    std::vector<std::string> formats = report_format_names();
    formats.erase(std::remove(formats.begin(), formats.end(), "summary"), formats.end());
    // The option writes into this local, which keeps the default when --format is not given; it
    // becomes a REPORT_FORMAT once parsing is over.
    std::string format = formats.front();
    app.add_option("--format", format,
                   fmt::format("The format of the comparison: {} (default) or {}", formats.front(),
                               fmt::join(formats.begin() + 1, formats.end(), ", ")))
        ->type_name("FORMAT")
        ->check(one_of(formats, "format"));
    app.add_option("-o,--output", options.m_output,
                   "Write the comparison to FILE instead of standard output (- is standard "
                   "output); a file is replaced whole or not at all")
        ->type_name("FILE")
        ->check(CLI::Validator(
            [](const std::string& path) {
                return path.empty() ? "an empty FILE names no file (- is standard output)" : "";
            },
            ""));
    COMPARE_OPTIONS& compare = options.m_compare;
    // Left empty when the option is not given, which keeps "no limit stated" apart from a stated
    // limit of 0.
    std::optional<double> abs;
    std::optional<double> rel;
    app.add_option("--abs", abs,
                   "A change of a power of at most VALUE, in the old report's power unit, is no "
                   "difference (with --rel: a change within both)")
        ->type_name("VALUE")
        ->check(non_negative_number("a power"));
    app.add_option("--rel", rel,
                   "A change of a power of at most FRACTION of its old value is no difference "
                   "(0.01: 1 %)")
        ->type_name("FRACTION")
        ->check(non_negative_number("a fraction"));
    app.add_option("--top", compare.m_top,
                   fmt::format("List the N largest changes of blocks and elements, and the first "
                               "N internal errors that changed (default {}); the counts are "
                               "always of all",
                               COMPARE_OPTIONS::DEFAULT_TOP))
        ->type_name("N")
        ->check(integer_from_to(0, std::numeric_limits<int>::max()));
    app.add_option("--depth", compare.m_depth,
                   fmt::format("Sum the power by the instance paths' levels down to N (default "
                               "{})",
                               COMPARE_OPTIONS::DEFAULT_DEPTH))
        ->type_name("N")
        ->check(integer_from_to(0, 1000));
    app.add_option("--instance", compare.m_instances,
                   "Compare only the elements whose instance path or block matches PATTERN "
                   "(shell pattern: *, ?, [...]; a * matches across /); may be repeated")
        ->type_name("PATTERN")
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->check(shell_pattern());
    app.add_option("--digits", options.m_digits,
                   fmt::format("Show the numbers of the text and HTML formats to N significant "
                               "digits (default {})",
                               REPORT_OPTIONS::DEFAULT_DIGITS))
        ->type_name("N")
        ->check(integer_from_to(1, REPORT_OPTIONS::MAX_DIGITS));
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& done) {
        // Help requests arrive as CLI::Success, which derives from CLI::ParseError, so this
        // handler must stay ahead of the next one. exit() prints the text and gives 0, which ends
        // the run with status 0 although nothing was compared.
        status = app.exit(done) == 0 ? COMPARE_STATUS_SAME : COMPARE_STATUS_TROUBLE;
        return std::nullopt;
    } catch (const CLI::ParseError& error) {
        fmt::print(stderr, "{}: error: {}\nTry '{} --help' for more information.\n", PROGRAM,
                   without_controls(error.what()), PROGRAM);
        status = COMPARE_STATUS_TROUBLE;
        return std::nullopt;
    }
    // One stream cannot supply two reports: the first reader would use up what the second needs.
    if (options.m_old == STANDARD_INPUT_ARGUMENT && options.m_new == STANDARD_INPUT_ARGUMENT) {
        fmt::print(stderr, "{}: error: OLD and NEW cannot both be the standard input\n", PROGRAM);
        status = COMPARE_STATUS_TROUBLE;
        return std::nullopt;
    }
    compare.m_tolerance = TOLERANCE{abs, rel};
    // The dereference relies on the --format check and the default both drawing on the list from
    // report_format_names(), so the name is a known one.
    options.m_format = *report_format_from_name(format);
    return options;
}

// An input report: a file, or the standard input.
class REPORT_FILE
{
public:
    // Opens the report at once and throws REPORT_INPUT_ERROR when that fails. The standard input
    // is not owned: m_file stays null for it, and a null unique_ptr never calls its deleter, so
    // stdin is not closed here.
    explicit REPORT_FILE(const std::string& argument)
        : m_name(argument == STANDARD_INPUT_ARGUMENT ? std::string("(standard input)") : argument),
          m_file(argument == STANDARD_INPUT_ARGUMENT ? nullptr : std::fopen(argument.c_str(), "rb"),
                 &std::fclose),
          m_rereadable(argument != STANDARD_INPUT_ARGUMENT)
    {
        if (m_rereadable && !m_file) {
            throw REPORT_INPUT_ERROR(
                m_name, fmt::format("cannot read the report: {}", std::strerror(errno)));
        }
    }

    // A null m_file can only mean the standard input, since the constructor throws for a file that
    // did not open.
    std::FILE* stream() const noexcept { return m_file ? m_file.get() : stdin; }
    const std::string& name() const noexcept { return m_name; }
    // Back to the start, for a second reading; false for the standard input.
    bool rewind()
    {
        if (!m_rereadable) {
            return false;
        }
        // Also clears the end-of-file and error marks that the first reading left on the stream.
        std::rewind(m_file.get());
        return true;
    }

private:
    std::string m_name;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> m_file;
    bool m_rereadable;
};

// Reads both reports from where their streams stand, so each must be at its start. The inputs and
// readers are made anew for each call and carry nothing over from an earlier reading. `new_scale`
// is the factor that brings the new report's powers to the old report's unit.
COMPARE_RESULT compare_files(REPORT_FILE& old_file, REPORT_FILE& new_file,
                             const COMPARE_OPTIONS& options, double new_scale)
{
    JSON_INPUT old_input(old_file.stream());
    JSON_INPUT new_input(new_file.stream());
    REPORT_READER old_report(old_input, old_file.name());
    REPORT_READER new_report(new_input, new_file.name());
    return REPORT_COMPARISON(options, new_scale).run(old_report, new_report);
}

// Runs the comparison and returns whether the reports differ; apart from an output that is also an
// input, failures leave as exceptions.
int compare(const COMPARE_CLI_OPTIONS& options)
{
    // Before the reports are read: a place that cannot take the result is
    // found at once, and so is one that would replace a report compared.
    std::optional<REPORT_DESTINATION> made;
    try {
        made.emplace(options.m_output, input_files({options.m_old, options.m_new}));
    } catch (const REPORT_DESTINATION::REACHES_INPUT&) {
        print_output_is_input(PROGRAM, options.m_output,
                              "a report that compare reads, which the comparison would overwrite");
        return COMPARE_STATUS_TROUBLE;
    }
    REPORT_DESTINATION& destination = *made;
    REPORT_FILE old_file(options.m_old);
    REPORT_FILE new_file(options.m_new);
    // The factor 1.0 takes both units to be the same, which is only known to hold once both
    // reports have been read.
    COMPARE_RESULT result = compare_files(old_file, new_file, options.m_compare, 1.0);
    // The units come at a report's end: a second reading converts.
    if (result.m_old.m_power_unit != result.m_new.m_power_unit) {
        if (!old_file.rewind() || !new_file.rewind()) {
            throw REPORT_INPUT_ERROR(
                "(standard input)",
                fmt::format("the reports give powers in {} and {}: converting needs a second "
                            "reading, which the standard input does not allow; give both "
                            "reports as files",
                            unit_name(result.m_old.m_power_unit),
                            unit_name(result.m_new.m_power_unit)));
        }
        // With exponents of 0 for the old unit and -3 for the new one, the factor is 10^-3: a new
        // power of 5 becomes 0.005 in the old unit, the one --abs is stated in.
        const double scale = std::pow(10.0, unit_exponent(result.m_new.m_power_unit) -
                                                unit_exponent(result.m_old.m_power_unit));
        // Replaces the first result whole, as its differences were taken between numbers in unlike
        // units.
        result = compare_files(old_file, new_file, options.m_compare, scale);
    }
    write_comparison(result, options.m_format,
                     destination.output(REPORT_DESTINATION::STREAMING::DIRECT), options.m_digits);
    // Comes after the whole comparison is written; an exception before this point skips it. The
    // status is worked out afterwards, so a commit that throws ends in 2, not in 0 or 1.
    destination.commit();
    return result.differs() ? COMPARE_STATUS_DIFFERENT : COMPARE_STATUS_SAME;
}

} // namespace

// The numbers are written out as text and must be kept in step with COMPARE_STATUS.
std::vector<std::pair<std::string, std::string>> compare_status_meanings()
{
    return {
        {"0", "No difference beyond the tolerance."},
        {"1", "The reports differ beyond the tolerance."},
        {"2", "Bad input or usage: a report that cannot be read or is not a report, a bad "
              "command line, or an --output that is one of the reports (nothing is written); "
              "or the comparison could not be written."},
    };
}

int run_compare(int argc, char** argv)
{
    // Parsing is inside the try too, so an exception it lets through also becomes a message and a
    // status. The handlers go from particular types to std::exception, and each one falls through
    // to the trouble status at the end.
    try {
        int status = COMPARE_STATUS_SAME;
        const std::optional<COMPARE_CLI_OPTIONS> options = parse(argc, argv, status);
        if (!options) {
            return status;
        }
        return compare(*options);
    } catch (const REPORT_INPUT_ERROR& error) {
        print_diagnostic(stderr, "{}: error: {}\n", PROGRAM, error.what());
    } catch (const std::invalid_argument& error) {
        print_diagnostic(stderr, "{}: error: {}\n", PROGRAM, without_controls(error.what()));
    } catch (const std::bad_alloc&) {
        print_diagnostic(stderr, "{}: error: out of memory\n", PROGRAM);
    } catch (const std::exception& error) {
        print_diagnostic(stderr, "{}: error: {}\n", PROGRAM, without_controls(error.what()));
    }
    return COMPARE_STATUS_TROUBLE;
}

} // namespace pe_kv_host
