#include "reference_host/cli/reference_host_cli.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <system_error>

#include <sys/resource.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include "host/grx_micro_tnodes_enum.h"
#include "host/msg_debug_log.h"
#include "reference_host/cli/atomic_output_file.h"
#include "reference_host/cli/exit_status.h"
#include "reference_host/design/design_error.h"
#include "reference_host/design/design_loader.h"
#include "reference_host/flow/engine_flow.h"
#include "reference_host/flow/flow_stopped.h"
#include "reference_host/flow/progress_meter.h"
#include "reference_host/report/report_format.h"

namespace pe_kv_host {

namespace {

constexpr const char* PROGRAM = "pe-kv-host";

struct OPTIONS
{
    std::string m_design;
    REPORT_FORMAT m_format = REPORT_FORMAT::TEXT;
    std::optional<std::string> m_output;
    bool m_keep_going = false;
    int m_debug_level = 0;
    bool m_timings = false;
};

// The time of each phase of the run and the peak memory after it, on
// standard error, for measuring the host on large designs.
class PHASE_TIMER
{
public:
    explicit PHASE_TIMER(bool enabled) : m_enabled(enabled) {}

    void done(const char* phase)
    {
        if (!m_enabled) {
            return;
        }
        const auto now = std::chrono::steady_clock::now();
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        fmt::print(stderr, "{}: {:<8} {:9.3f} s, peak memory {} MiB\n", PROGRAM, phase,
                   std::chrono::duration<double>(now - m_last).count(), usage.ru_maxrss / 1024);
        m_last = now;
    }

private:
    bool m_enabled;
    std::chrono::steady_clock::time_point m_last = std::chrono::steady_clock::now();
};

void print_stopped(const FLOW_STOPPED& stopped)
{
    const ELEMENT_RESULT& element = stopped.element();
    const INTERNAL_ERROR_RECORD& error = *element.m_internal_error;
    fmt::print(stderr, "{}: internal error in {} of element #{} ({} {} {} in block {}):\n", PROGRAM,
               operation_name(error.m_operation), element.m_id,
               element_class_name(element.m_block->m_class),
               element.m_is_top_level ? "top level" : "sub-block",
               grx_micro_tnodes_enum_str(GRX_MICRO_TNODES_ENUM(element.m_element->m_kind)),
               element.m_block->m_instance);
    for (const DEBUG_RECORD& message : element.m_debug_messages) {
        fmt::print(stderr, "  debug: {} level {}: {}\n", message.m_module, message.m_level,
                   message.m_text);
    }
    fmt::print(stderr, "  {}: {}:{}: {}\n", error.m_module, error.m_file, error.m_line,
               error.m_message);
}

void write_output(const OPTIONS& options, const RUN_RESULT& result, PROGRESS_METER& progress)
{
    if (!options.m_output) {
        write_report(result, options.m_format, stdout, &progress);
        return;
    }
    ATOMIC_OUTPUT_FILE file(*options.m_output);
    write_report(result, options.m_format, file.stream(), &progress);
    file.commit();
}

int run(const OPTIONS& options)
{
    MSG_DEBUG_LOG::set_level(options.m_debug_level);
    PHASE_TIMER timer(options.m_timings);
    PROGRESS_METER progress(stderr, isatty(STDERR_FILENO) != 0);
    DESIGN design;
    try {
        design = load_design(options.m_design, &progress);
    } catch (const DESIGN_ERROR& error) {
        progress.finish();
        fmt::print(stderr, "{}: error: {}\n", PROGRAM, error.what());
        return EXIT_STATUS_BAD_INPUT;
    }
    progress.finish();
    timer.done("load");
    RUN_RESULT result;
    try {
        result = ENGINE_FLOW(ENGINE_FLOW::OPTIONS{options.m_keep_going, &progress}).run(design);
    } catch (const FLOW_STOPPED& stopped) {
        progress.finish();
        print_stopped(stopped);
        return EXIT_STATUS_INTERNAL_ERROR;
    }
    progress.finish();
    timer.done("flow");
    write_output(options, result, progress);
    progress.finish();
    timer.done("report");
    if (result.m_internal_errors != 0) {
        fmt::print(stderr, "{}: {} internal error{} recorded in the report\n", PROGRAM,
                   result.m_internal_errors, result.m_internal_errors == 1 ? "" : "s");
        return EXIT_STATUS_INTERNAL_ERROR;
    }
    return EXIT_STATUS_SUCCESS;
}

} // namespace

int run_reference_host(int argc, char** argv)
{
    CLI::App app("Runs a design through the pe_kv power elements as the engine does, and "
                 "writes the power report.",
                 PROGRAM);
    app.set_version_flag("--version",
                         fmt::format("{} {} (design format {}, report format {})", PROGRAM,
                                     PE_KV_VERSION, DESIGN_FORMAT_VERSION, REPORT_FORMAT_VERSION));
    OPTIONS options;
    app.add_option("DESIGN", options.m_design, "The design file (JSON)")->required();
    std::string format = "text";
    app.add_option("--format", format, "The report format: text (default) or json")
        ->check(CLI::IsMember({"text", "json"}));
    app.add_option("--output", options.m_output,
                   "Write the report to FILE (complete or not at all) instead of standard output")
        ->type_name("FILE");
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
        const int status = app.exit(error);
        return status == 0 ? EXIT_STATUS_SUCCESS : EXIT_STATUS_BAD_INPUT;
    }
    options.m_format = format == "json" ? REPORT_FORMAT::JSON : REPORT_FORMAT::TEXT;
    try {
        return run(options);
    } catch (const std::exception& error) {
        fmt::print(stderr, "{}: error: {}\n", PROGRAM, error.what());
        return EXIT_STATUS_FAILURE;
    }
}

} // namespace pe_kv_host
