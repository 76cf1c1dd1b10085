#include "reference_host/cli/reference_host_cli.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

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
#include "reference_host/flow/flow_stopped.h"
#include "reference_host/flow/progress_meter.h"
#include "reference_host/flow/streaming_flow.h"
#include "reference_host/report/report_format.h"
#include "reference_host/report/report_output.h"
#include "reference_host/report/report_spool.h"
#include "reference_host/report/report_stream.h"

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

// Where the report goes while the run streams it: the temporary file of
// --output, renamed into place at the end; for the standard output, a file
// set aside and copied out at the end, so that a run that stops writes
// nothing there. An --output that cannot be made is told once the run is
// over, after any error of the design or of its elements, as it was when
// the report was written only then; the report goes aside meanwhile.
class REPORT_TARGET
{
public:
    explicit REPORT_TARGET(const std::optional<std::string>& path)
    {
        if (!path) {
            return;
        }
        try {
            m_file.emplace(*path);
            m_output = std::make_unique<REPORT_OUTPUT>(m_file->stream());
        } catch (const std::system_error&) {
            m_cannot_write = std::current_exception();
        }
    }

    REPORT_OUTPUT& output() { return m_output ? *m_output : m_aside.output(); }

    // The report is complete: to its path, or to the standard output.
    void commit()
    {
        if (m_cannot_write) {
            std::rethrow_exception(m_cannot_write);
        }
        if (m_file) {
            m_output->flush();
            m_file->commit();
            return;
        }
        REPORT_OUTPUT standard_output(stdout);
        m_aside.copy_to(standard_output);
        standard_output.flush();
    }

private:
    std::optional<ATOMIC_OUTPUT_FILE> m_file;
    std::unique_ptr<REPORT_OUTPUT> m_output;
    std::exception_ptr m_cannot_write;
    REPORT_SPOOL m_aside;
};

int run(const CLI_OPTIONS& options)
{
    MSG_DEBUG_LOG::set_level(options.m_debug_level);
    PHASE_TIMER timer(options.m_timings);
    PROGRESS_METER progress(stderr, isatty(STDERR_FILENO) != 0);
    const unsigned jobs = options.m_jobs > 0 ? static_cast<unsigned>(options.m_jobs)
                                             : STREAMING_FLOW::processors_available();
    std::unique_ptr<DESIGN_FILE> design;
    std::optional<REPORT_TARGET> target;
    std::optional<REPORT_STREAM> report;
    try {
        design = open_design_argument(options.m_design);
        target.emplace(options.m_output);
        report.emplace(options.m_format, target->output(), options.m_report);
        STREAMING_FLOW(STREAMING_FLOW::OPTIONS{options.m_keep_going, jobs,
                                               STREAMING_FLOW::DEFAULT_CHUNK_ELEMENTS, &progress})
            .run(
                [&] {
                    std::optional<DESIGN_BLOCK> block = design->next_block();
                    // The units come before the blocks.
                    report->start(design->units());
                    return block;
                },
                *report);
    } catch (const DESIGN_ERROR& error) {
        progress.finish();
        fmt::print(stderr, "{}: error: {}\n", PROGRAM, error.what());
        return EXIT_STATUS_BAD_INPUT;
    } catch (const FLOW_STOPPED& stopped) {
        progress.finish();
        print_stopped(stopped);
        return EXIT_STATUS_INTERNAL_ERROR;
    }
    progress.finish();
    timer.done("run");
    const REPORT_MODEL model = report->finish(
        REPORT_HEADING{design_name(options.m_design), design->description(), design->units()});
    target->commit();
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
