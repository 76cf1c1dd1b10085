#include "reference_host/cli/reference_host_cli.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include <unistd.h>

#include "reference_host/cli/cli_options.h"
#include "reference_host/cli/compare_cli.h"
#include "reference_host/cli/design_argument.h"
#include "reference_host/cli/design_pipeline.h"
#include "reference_host/cli/exit_status.h"
#include "reference_host/cli/out_of_memory.h"
#include "reference_host/cli/phase_timer.h"
#include "reference_host/cli/pipeline_plan.h"
#include "reference_host/cli/report_destination.h"
#include "reference_host/cli/standard_streams.h"
#include "reference_host/design/design_error.h"
#include "reference_host/design/design_errors.h"
#include "reference_host/design/voltage_what_if.h"
#include "reference_host/flow/debug_level.h"
#include "reference_host/flow/diagnostic.h"
#include "reference_host/flow/flow_stopped.h"
#include "reference_host/flow/kind_name.h"
#include "reference_host/flow/progress_meter.h"
#include "reference_host/report/design_place.h"
#include "reference_host/report/report_body.h"
#include "reference_host/report/report_builder.h"
#include "reference_host/report/report_format.h"
#include "reference_host/report/report_output.h"
#include "reference_host/report/report_writer.h"
#include "reference_host/text/readable_text.h"

namespace pe_kv_host {

namespace {

constexpr const char* PROGRAM = "pe-kv-host";

void print_stopped(const FLOW_STOPPED& stopped, const std::string& design_file)
{
    const ELEMENT_RECORD& element = stopped.element();
    const INTERNAL_ERROR_RECORD& error = *element.m_internal_error;
    print_diagnostic(stderr, "{}: internal error in {} of element #{} ({} {} {} in block {}):\n",
                     PROGRAM, operation_name(error.m_operation), element.m_id,
                     element_class_name(stopped.element_class()),
                     element.m_is_top_level ? "top level" : "sub-block", kind_name(element.m_kind),
                     readable_text(stopped.block()));
    for (const DEBUG_RECORD& message : element.m_debug_messages) {
        print_diagnostic(stderr, "  debug: {} level {}: {}\n", without_controls(message.m_module),
                         message.m_level, without_controls(message.m_text));
    }
    print_diagnostic(stderr, "  {}: {}:{}: {}\n", without_controls(error.m_module),
                     without_controls(error.m_file), error.m_line,
                     without_controls(error.m_message));
    // As a design error names its place: file, line, column, pointer.
    print_diagnostic(stderr, "  in the design: {}:{}:{}: {}\n", without_controls(design_file),
                     error.m_element_line, error.m_element_column,
                     without_controls(error.m_element_pointer));
    for (const DESIGN_INPUT& input : error.m_inputs) {
        print_diagnostic(stderr, "  reading: {}\n", without_controls(design_input_text(input)));
    }
}

// Each design error in the file's order, then what was left unsaid.
void print_design_errors(const DESIGN_ERRORS& errors, int max_errors)
{
    for (const DESIGN_ERROR& error : errors.errors()) {
        print_diagnostic(stderr, "{}: error: {}\n", PROGRAM, error.what());
    }
    if (errors.more() > 0) {
        print_diagnostic(stderr,
                         "{}: {} more design error{} after these {} (--max-errors 0 shows "
                         "every one)\n",
                         PROGRAM, errors.more(), errors.more() == 1 ? "" : "s", max_errors);
    }
    // After the errors before it; alone, an error that ends the reading
    // says so itself.
    if (errors.rest_unread() && errors.errors().size() + errors.more() > 1) {
        print_diagnostic(stderr,
                         "{}: the rest of the design was not read: the last error leaves its "
                         "structure unknown\n",
                         PROGRAM);
    }
}

int run(const CLI_OPTIONS& options)
{
    show_debug_messages(options.m_debug_level);
    PHASE_TIMER timer(options.m_timings);
    // Before the design is read: a place that cannot take the report is
    // found at once, not after the whole run.
    std::optional<REPORT_DESTINATION> made;
    try {
        in_phase(OPENING_THE_OUTPUT,
                 [&] { made.emplace(options.m_output, input_files({options.m_design})); });
    } catch (const REPORT_DESTINATION::REACHES_INPUT&) {
        print_output_is_input(PROGRAM, options.m_output,
                              "the design file itself, which the report would overwrite");
        return EXIT_STATUS_BAD_INPUT;
    }
    REPORT_DESTINATION& destination = *made;
    PROGRESS_METER progress(stderr, isatty(STDERR_FILENO) != 0);
    const PIPELINE_PLAN plan =
        plan_pipeline(options.m_jobs > 0 ? static_cast<unsigned>(options.m_jobs) : 0,
                      processors_available(), free_address_space());
    // A file's own output is made before the design is read; a report set
    // aside takes its temporary file at its first byte.
    if (destination.is_file()) {
        in_phase(WRITING_THE_REPORT, [&] { destination.output(); });
    }
    std::unique_ptr<DESIGN_FILE> design;
    std::unique_ptr<REPORT_WRITER> writer;
    std::unique_ptr<REPORT_BODY> body;
    // The model keeps of the highest elements only what the report lists:
    // each holds a copy of its path, which may be long.
    REPORT_BUILDER builder(options.m_report, listed_elements(options.m_format, options.m_report));
    // The report's writer lays every block out; the model keeps none.
    builder.set_block_sink([](const REPORT_BLOCK&) {});
    std::optional<VOLTAGE_WHAT_IF> what_if;
    const auto make_what_if = [&] {
        if (!options.m_overrides.empty() && !what_if) {
            what_if.emplace(options.m_overrides, design->reader().units().voltage());
        }
    };
    try {
        in_phase(READING_THE_DESIGN, [&] {
            design = open_design_argument(options.m_design);
            design->read_head();
        });
        in_phase(WRITING_THE_REPORT, [&] {
            writer = make_report_writer(options.m_format, destination.output(), options.m_report,
                                        design->reader().units());
            writer->begin();
            body = std::make_unique<REPORT_BODY>(destination.output(), writer->body_rules());
        });
        DESIGN_PIPELINE::OPTIONS pipeline;
        pipeline.m_keep_going = options.m_keep_going;
        pipeline.m_max_errors = static_cast<std::size_t>(options.m_max_errors);
        pipeline.m_plan = plan;
        pipeline.m_progress = &progress;
        if (!options.m_overrides.empty()) {
            // Once the block is read and checked, as a design loaded whole.
            pipeline.m_on_block = [&](DESIGN_BLOCK& block) {
                make_what_if();
                what_if->apply(block);
            };
        }
        DESIGN_PIPELINE(pipeline).run(*design, *writer, builder, *body);
        // Known only once every block is read, and before anything is written.
        make_what_if();
        if (what_if) {
            what_if->check_rails_used();
        }
    } catch (const DESIGN_ERRORS& errors) {
        progress.finish();
        print_design_errors(errors, options.m_max_errors);
        return EXIT_STATUS_BAD_INPUT;
    } catch (const DESIGN_ERROR& error) {
        progress.finish();
        print_diagnostic(stderr, "{}: error: {}\n", PROGRAM, error.what());
        return EXIT_STATUS_BAD_INPUT;
    } catch (const FLOW_STOPPED& stopped) {
        progress.finish();
        print_stopped(stopped, design_name(options.m_design));
        return EXIT_STATUS_INTERNAL_ERROR;
    } catch (const WHAT_IF_ERROR& error) {
        progress.finish();
        print_diagnostic(stderr, "{0}: error: {1}\nTry '{0} --help' for more information.\n",
                         PROGRAM, without_controls(error.what()));
        return EXIT_STATUS_BAD_INPUT;
    }
    // The report's first byte may go to a terminal: the meter is gone first.
    progress.finish();
    timer.done("run");
    const REPORT_MODEL model = in_phase(WRITING_THE_REPORT, [&] {
        builder.set_heading(REPORT_HEADING{
            design_name(options.m_design), design->reader().description(), design->reader().units(),
            what_if ? what_if->what_if() : WHAT_IF(), design->reader().rail_names()});
        return builder.finish();
    });
    // Known only once every element has been matched; the report is not
    // committed, so nothing is written.
    for (const SELECTION_TOTAL& selection : model.selection_totals()) {
        if (selection.m_elements == 0) {
            print_diagnostic(stderr,
                             "{}: error: --instance \"{}\" matches no element's instance path "
                             "or block\n",
                             PROGRAM, readable_text(selection.m_pattern));
            return EXIT_STATUS_BAD_INPUT;
        }
    }
    in_phase(WRITING_THE_REPORT, [&] {
        writer->finish(model, *body);
        destination.commit();
    });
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
    if (argc > 1 && std::string_view(argv[1]) == COMPARE_COMMAND) {
        return run_compare(argc - 1, argv + 1);
    }
    try {
        int status = EXIT_STATUS_SUCCESS;
        const std::optional<CLI_OPTIONS> options = in_phase(
            READING_THE_COMMAND_LINE, [&] { return parse_command_line(argc, argv, status); });
        if (!options) {
            return status;
        }
        return run(*options);
    } catch (const OUT_OF_MEMORY& error) {
        print_diagnostic(stderr, "{}: error: out of memory while {}\n", PROGRAM, error.phase());
        return EXIT_STATUS_FAILURE;
    } catch (const std::bad_alloc&) {
        // Outside every step of the run: in the pipeline's own threads.
        print_diagnostic(stderr, "{}: error: out of memory while {}\n", PROGRAM, RUNNING_THE_FLOW);
        return EXIT_STATUS_FAILURE;
    } catch (const std::system_error& error) {
        // A reader that left early (`| head`) has what it wanted: the run
        // ends quietly, as command-line tools do, with its status saying
        // that the report is not whole.
        if (error.code() != std::errc::broken_pipe) {
            print_diagnostic(stderr, "{}: error: {}\n", PROGRAM, without_controls(error.what()));
        }
        return EXIT_STATUS_FAILURE;
    } catch (const std::exception& error) {
        print_diagnostic(stderr, "{}: error: {}\n", PROGRAM, without_controls(error.what()));
        return EXIT_STATUS_FAILURE;
    }
}

} // namespace pe_kv_host
