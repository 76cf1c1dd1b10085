/*
 * Binds the command-line options that shape the report to the fields of a REPORT_OPTIONS, each
 * with its help text and most with a range or pattern check. CLI11 keeps references to those
 * fields and fills them while parsing, so the object must outlive the parse.
 */
#include "reference_host/cli/report_cli_options.h"

#include <limits>

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include "reference_host/cli/option_checks.h"

namespace pe_kv_host {

void add_report_options(CLI::App& app, REPORT_OPTIONS& options)
{
    app.add_option("--top", options.m_top,
                   fmt::format("List the N highest-power blocks and elements in the summary "
                               "(default {})",
                               REPORT_OPTIONS::DEFAULT_TOP))
        ->type_name("N")
        ->transform(integer_from_to(0, std::numeric_limits<int>::max()));
    // A vector option would otherwise take every value that follows it: expected(1) limits each
    // --instance to one, and TakeAll gathers the repeats, so `--instance a --instance b` gives two
    // patterns.
    app.add_option("--instance", options.m_instances,
                   "Also show the detail of the elements whose instance path or block matches "
                   "PATTERN (shell pattern: *, ?, [...]; a * matches across /), and total "
                   "them; may be repeated. A pattern that matches no element is an error")
        ->type_name("PATTERN")
        ->check(shell_pattern())
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    app.add_option("--depth", options.m_depth,
                   fmt::format("Show the dynamic power by hierarchy level down to N levels of "
                               "the instance paths (default {}; 0: none)",
                               REPORT_OPTIONS::DEFAULT_DEPTH))
        ->type_name("N")
        ->check(integer_from_to(0, static_cast<int>(REPORT_OPTIONS::MAX_DEPTH)));
    app.add_flag("--detail", options.m_detail,
                 "Show the detail of every element (text), list every element (HTML)");
    // The range starts at 1, since a number needs at least one significant digit; --top and
    // --depth start at 0.
    app.add_option("--digits", options.m_digits,
                   fmt::format("Show the numbers of the text and HTML reports to N significant "
                               "digits (default {})",
                               REPORT_OPTIONS::DEFAULT_DIGITS))
        ->type_name("N")
        ->transform(integer_from_to(1, REPORT_OPTIONS::MAX_DIGITS));
}

} // namespace pe_kv_host
