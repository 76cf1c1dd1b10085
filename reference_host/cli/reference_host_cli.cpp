#include "reference_host/cli/reference_host_cli.h"

#include <cstdio>
#include <exception>
#include <string>

#include <unistd.h>

#include <fmt/format.h>

#include "host/grx_micro_tnodes_enum.h"
#include "host/msg_debug_log.h"
#include "reference_host/cli/atomic_output_file.h"
#include "reference_host/cli/cli_options.h"
#include "reference_host/cli/design_argument.h"
#include "reference_host/cli/exit_status.h"
#include "reference_host/cli/phase_timer.h"
#include "reference_host/design/design_error.h"
#include "reference_host/flow/engine_flow.h"
#include "reference_host/flow/flow_stopped.h"
#include "reference_host/flow/progress_meter.h"
#include "reference_host/report/report_builder.h"
#include "reference_host/report/report_format.h"

namespace pe_kv_host {

namespace {

constexpr const char* PROGRAM = "pe-kv-host";

void print_stopped(const FLOW_STOPPED& stopped)
{
    const ELEMENT_RECORD& element = stopped.element();
    const INTERNAL_ERROR_RECORD& error = *element.m_internal_error;
    fmt::print(stderr, "{}: internal error in {} of element #{} ({} {} {} in block {}):\n", PROGRAM,
               operation_name(error.m_operation), element.m_id,
               element_class_name(stopped.element_class()),
               element.m_is_top_level ? "top level" : "sub-block",
               grx_micro_tnodes_enum_str(GRX_MICRO_TNODES_ENUM(element.m_kind)), stopped.block());
    for (const DEBUG_RECORD& message : element.m_debug_messages) {
        fmt::print(stderr, "  debug: {} level {}: {}\n", message.m_module, message.m_level,
                   message.m_text);
    }
    fmt::print(stderr, "  {}: {}:{}: {}\n", error.m_module, error.m_file, error.m_line,
               error.m_message);
}

void write_output(const CLI_OPTIONS& options, const REPORT_MODEL& model, PROGRESS_METER& progress)
{
    if (!options.m_output) {
        write_report(model, options.m_format, stdout, &progress, options.m_report);
        return;
    }
    ATOMIC_OUTPUT_FILE file(*options.m_output);
    write_report(model, options.m_format, file.stream(), &progress, options.m_report);
    file.commit();
}

int run(const CLI_OPTIONS& options)
{
    MSG_DEBUG_LOG::set_level(options.m_debug_level);
    PHASE_TIMER timer(options.m_timings);
    PROGRESS_METER progress(stderr, isatty(STDERR_FILENO) != 0);
    DESIGN design;
    try {
        progress.phase("reading the design, blocks", 0);
        design = load_design_argument(options.m_design, [&progress] { progress.step(); });
    } catch (const DESIGN_ERROR& error) {
        progress.finish();
        fmt::print(stderr, "{}: error: {}\n", PROGRAM, error.what());
        return EXIT_STATUS_BAD_INPUT;
    }
    progress.finish();
    timer.done("load");
    REPORT_MODEL model;
    try {
        model = report_run(ENGINE_FLOW(ENGINE_FLOW::OPTIONS{options.m_keep_going, &progress}),
                           design, options.m_design, options.m_report.m_top);
    } catch (const FLOW_STOPPED& stopped) {
        progress.finish();
        print_stopped(stopped);
        return EXIT_STATUS_INTERNAL_ERROR;
    }
    progress.finish();
    timer.done("flow");
    write_output(options, model, progress);
    progress.finish();
    timer.done("report");
    if (const std::size_t errors = model.internal_errors()) {
        fmt::print(stderr, "{}: {} internal error{} recorded in the report\n", PROGRAM, errors,
                   errors == 1 ? "" : "s");
        return EXIT_STATUS_INTERNAL_ERROR;
    }
    if (const std::size_t overflows = model.overflows()) {
        fmt::print(stderr,
                   "{}: {} power{} overflowed in the VID-max scaling, recorded in the "
                   "report\n",
                   PROGRAM, overflows, overflows == 1 ? "" : "s");
        return EXIT_STATUS_OVERFLOW;
    }
    return EXIT_STATUS_SUCCESS;
}

} // namespace

int run_reference_host(int argc, char** argv)
{
    int status = EXIT_STATUS_SUCCESS;
    const std::optional<CLI_OPTIONS> options = parse_command_line(argc, argv, status);
    if (!options) {
        return status;
    }
    try {
        return run(*options);
    } catch (const std::exception& error) {
        fmt::print(stderr, "{}: error: {}\n", PROGRAM, error.what());
        return EXIT_STATUS_FAILURE;
    }
}

} // namespace pe_kv_host
