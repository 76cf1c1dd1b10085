#include "reference_host/cli/cli_options.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include "reference_host/cli/exit_status.h"
#include "reference_host/design/design_reader.h"
#include "reference_host/report/json_report.h"

namespace pe_kv_host {

std::optional<CLI_OPTIONS> parse_command_line(int argc, char** argv, int& status)
{
    CLI::App app("Runs a design through the pe_kv power elements as the engine does, and "
                 "writes the power report.",
                 "pe-kv-host");
    // The first line is the program, the package and its version, as help2man
    // and packaging tools read it.
    app.set_version_flag(
        "--version", fmt::format("pe-kv-host (pe_kv) {}\ndesign format {}, report format {}",
                                 PE_KV_VERSION, DESIGN_FORMAT_VERSION, JSON_REPORT_FORMAT_VERSION));
    CLI_OPTIONS options;
    app.add_option("DESIGN", options.m_design, "The design file (JSON)")->required();
    const std::vector<std::string> formats = report_format_names();
    std::string format = formats.front();
    app.add_option("--format", format,
                   fmt::format("The report format: {} (default) or {}", formats.front(),
                               fmt::join(formats.begin() + 1, formats.end(), ", ")))
        ->check(CLI::IsMember(formats));
    app.add_option("--output", options.m_output,
                   "Write the report to FILE instead of standard output (- is standard "
                   "output); a file is replaced whole or not at all, a device or FIFO is "
                   "written as it stands")
        ->type_name("FILE")
        ->check(CLI::Validator(
            [](const std::string& path) {
                return path.empty() ? "an empty FILE names no file (- is standard output)" : "";
            },
            ""));
    app.add_flag("--keep-going", options.m_keep_going,
                 "Record an element's internal error in the report and go on with the others");
    app.add_option("--debug-level", options.m_debug_level,
                   "Show the debug messages of level N and below on standard error")
        ->type_name("N")
        ->check(CLI::NonNegativeNumber);
    app.add_flag("--timings", options.m_timings,
                 "Show the time and peak memory of loading, the flow and the report on "
                 "standard error");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        status = app.exit(error) == 0 ? EXIT_STATUS_SUCCESS : EXIT_STATUS_BAD_INPUT;
        return std::nullopt;
    }
    options.m_format = *report_format_from_name(format);
    return options;
}

} // namespace pe_kv_host
