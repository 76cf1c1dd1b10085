#include "reference_host/cli/reference_host_cli.h"

#include <cstdio>
#include <exception>
#include <new>
#include <string>

#include <unistd.h>

#include "host/grx_micro_tnodes_enum.h"
#include "host/msg_debug_log.h"
#include "reference_host/cli/cli_options.h"
#include "reference_host/cli/design_argument.h"
#include "reference_host/cli/exit_status.h"
#include "reference_host/cli/phase_timer.h"
#include "reference_host/cli/report_destination.h"
#include "reference_host/cli/standard_streams.h"
#include "reference_host/design/design_error.h"
#include "reference_host/flow/diagnostic.h"
#include "reference_host/flow/engine_flow.h"
#include "reference_host/flow/flow_stopped.h"
#include "reference_host/flow/progress_meter.h"
#include "reference_host/json/readable_text.h"
#include "reference_host/report/report_builder.h"
#include "reference_host/report/report_format.h"

namespace pe_kv_host {

namespace {

constexpr const char* PROGRAM = "pe-kv-host";

void print_stopped(const FLOW_STOPPED& stopped)
{
    const ELEMENT_RECORD& element = stopped.element();
    const INTERNAL_ERROR_RECORD& error = *element.m_internal_error;
    print_diagnostic(stderr, "{}: internal error in {} of element #{} ({} {} {} in block {}):\n",
                     PROGRAM, operation_name(error.m_operation), element.m_id,
                     element_class_name(stopped.element_class()),
                     element.m_is_top_level ? "top level" : "sub-block",
                     grx_micro_tnodes_enum_str(GRX_MICRO_TNODES_ENUM(element.m_kind)),
                     readable_text(stopped.block()));
    for (const DEBUG_RECORD& message : element.m_debug_messages) {
        print_diagnostic(stderr, "  debug: {} level {}: {}\n", without_controls(message.m_module),
                         message.m_level, without_controls(message.m_text));
    }
    print_diagnostic(stderr, "  {}: {}:{}: {}\n", without_controls(error.m_module),
                     without_controls(error.m_file), error.m_line,
                     without_controls(error.m_message));
}

void write_output(const CLI_OPTIONS& options, const REPORT_MODEL& model,
                  REPORT_DESTINATION& destination, PROGRESS_METER& progress)
{
    // A report written to a terminal shows its own progress; a meter drawn
    // on that terminal would land inside its lines.
    write_report(model, options.m_format, destination.open(),
                 destination.is_terminal() ? nullptr : &progress, options.m_report);
    destination.commit();
}

// `stage` names what the run is doing, for a failure for want of memory.
int run(const CLI_OPTIONS& options, const char*& stage)
{
    MSG_DEBUG_LOG::set_level(options.m_debug_level);
    PHASE_TIMER timer(options.m_timings);
    // Before the design is read: a place that cannot take the report is
    // found at once, not after the whole run.
    stage = "opening the output";
    REPORT_DESTINATION destination(options.m_output);
    PROGRESS_METER progress(stderr, isatty(STDERR_FILENO) != 0);
    DESIGN design;
    stage = "reading the design";
    try {
        progress.phase("reading the design, blocks", 0);
        design = load_design_argument(options.m_design, [&progress] { progress.step(); });
    } catch (const DESIGN_ERROR& error) {
        progress.finish();
        print_diagnostic(stderr, "{}: error: {}\n", PROGRAM, error.what());
        return EXIT_STATUS_BAD_INPUT;
    }
    progress.finish();
    timer.done("load");
    stage = "running the flow";
    REPORT_MODEL model;
    try {
        model = report_run(ENGINE_FLOW(ENGINE_FLOW::OPTIONS{options.m_keep_going, &progress}),
                           design, design_name(options.m_design), options.m_report.m_top);
    } catch (const FLOW_STOPPED& stopped) {
        progress.finish();
        print_stopped(stopped);
        return EXIT_STATUS_INTERNAL_ERROR;
    }
    progress.finish();
    timer.done("flow");
    stage = "writing the report";
    write_output(options, model, destination, progress);
    progress.finish();
    timer.done("report");
    if (const std::size_t errors = model.internal_errors()) {
        print_diagnostic(stderr, "{}: {} internal error{} recorded in the report\n", PROGRAM,
                         errors, errors == 1 ? "" : "s");
        return EXIT_STATUS_INTERNAL_ERROR;
    }
    if (const std::size_t overflows = model.overflows()) {
        print_diagnostic(stderr,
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
    secure_standard_streams();
    const char* stage = "reading the command line";
    try {
        int status = EXIT_STATUS_SUCCESS;
        const std::optional<CLI_OPTIONS> options = parse_command_line(argc, argv, status);
        if (!options) {
            return status;
        }
        return run(*options, stage);
    } catch (const std::bad_alloc&) {
        print_diagnostic(stderr, "{}: error: out of memory while {}\n", PROGRAM, stage);
        return EXIT_STATUS_FAILURE;
    } catch (const std::exception& error) {
        print_diagnostic(stderr, "{}: error: {}\n", PROGRAM, without_controls(error.what()));
        return EXIT_STATUS_FAILURE;
    }
}

} // namespace pe_kv_host
