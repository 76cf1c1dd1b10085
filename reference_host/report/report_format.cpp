/*
 * Ties each report format to its name, its writer and its count of listed elements in one constant
 * table, and drives the writing of a whole report. A lookup by name answers an unknown name with
 * nullopt, while a lookup by format throws. write_report makes the writer, begins the report,
 * passes each block's text through a REPORT_BODY into the output and lets the writer finish.
 */
#include "reference_host/report/report_format.h"

#include <stdexcept>

#include "reference_host/flow/progress_meter.h"
#include "reference_host/report/csv_report.h"
#include "reference_host/report/html_report.h"
#include "reference_host/report/json_report.h"
#include "reference_host/report/summary_report.h"
#include "reference_host/report/text_report.h"

namespace pe_kv_host {

namespace {

// Every instantiation has the same signature, so that a plain function pointer in the table can
// stand for any writer's constructor.
template <class WRITER>
std::unique_ptr<REPORT_WRITER> make(REPORT_OUTPUT& output, const REPORT_OPTIONS& options,
                                    const DESIGN_UNITS& units)
{
    return std::make_unique<WRITER>(output, options, units);
}

struct FORMAT
{
    REPORT_FORMAT m_format;
    const char* m_name;
    std::unique_ptr<REPORT_WRITER> (*m_make)(REPORT_OUTPUT& output, const REPORT_OPTIONS& options,
                                             const DESIGN_UNITS& units);
    // How many of the highest elements the report lists one by one.
    std::size_t (*m_listed)(const REPORT_OPTIONS& options);
};

std::size_t none_listed(const REPORT_OPTIONS&) noexcept
{
    return 0;
}

std::size_t top_listed(const REPORT_OPTIONS& options) noexcept
{
    return options.m_top;
}

// The default first; each row is found by its format, wherever it stands.
constexpr FORMAT FORMATS[] = {
    {REPORT_FORMAT::TEXT, "text", &make<TEXT_REPORT>, &top_listed},
    {REPORT_FORMAT::JSON, "json", &make<JSON_REPORT>, &none_listed},
    {REPORT_FORMAT::CSV, "csv", &make<CSV_REPORT>, &none_listed},
    {REPORT_FORMAT::HTML, "html", &make<HTML_REPORT>, &HTML_REPORT::listed_elements},
    {REPORT_FORMAT::SUMMARY, "summary", &make<SUMMARY_REPORT>, &none_listed},
};

// Searches by value, so rows may be reordered freely. The reference stays valid because the table
// has static storage. An enumerator without a row is noticed only here, at run time.
const FORMAT& format_of(REPORT_FORMAT format)
{
    for (const FORMAT& row : FORMATS) {
        if (row.m_format == format) {
            return row;
        }
    }
    throw std::logic_error("a report format without its row in the table of formats");
}

} // namespace

std::optional<REPORT_FORMAT> report_format_from_name(std::string_view name) noexcept
{
    // The comparison is exact: "json" finds its row, "JSON" finds none.
    for (const FORMAT& format : FORMATS) {
        if (name == format.m_name) {
            return format.m_format;
        }
    }
    return std::nullopt;
}

std::vector<std::string> report_format_names()
{
    std::vector<std::string> names;
    for (const FORMAT& format : FORMATS) {
        names.emplace_back(format.m_name);
    }
    return names;
}

std::unique_ptr<REPORT_WRITER> make_report_writer(REPORT_FORMAT format, REPORT_OUTPUT& output,
                                                  const REPORT_OPTIONS& options,
                                                  const DESIGN_UNITS& units)
{
    return format_of(format).m_make(output, options, units);
}

std::size_t listed_elements(REPORT_FORMAT format, const REPORT_OPTIONS& options)
{
    return format_of(format).m_listed(options);
}

void write_report(const REPORT_MODEL& model, REPORT_FORMAT format, std::FILE* stream,
                  PROGRESS_METER* progress, const REPORT_OPTIONS& options)
{
    REPORT_OUTPUT output(stream);
    write_report(model, format, output, progress, options);
    // The overload above leaves its last text in the buffer, and REPORT_OUTPUT does not write it
    // out on destruction; without this flush the end of the report would be lost.
    output.flush();
}

// A model whose builder handed its blocks on has none here: the loop then writes nothing and takes
// no progress step, and only the writer's beginning and finish remain.
void write_report(const REPORT_MODEL& model, REPORT_FORMAT format, REPORT_OUTPUT& output,
                  PROGRESS_METER* progress, const REPORT_OPTIONS& options)
{
    if (progress != nullptr) {
        progress->phase("writing the report, elements", model.element_count());
    }
    const std::unique_ptr<REPORT_WRITER> writer =
        make_report_writer(format, output, options, model.heading().m_units);
    writer->begin();
    REPORT_BODY body(output, writer->body_rules());
    // A block at a time, as a chunk of its own.
    for (const REPORT_BLOCK& block : model.blocks()) {
        CHUNK_TEXT text;
        writer->write_blocks(BLOCK_LIST{&block}, text);
        body.add(text);
        // Steps follow once the block's text has been added, one per element: a block of 300
        // elements advances the meter by 300 at once.
        if (progress != nullptr) {
            for (std::size_t element = 0; element < block.m_elements.size(); ++element) {
                progress->step();
            }
        }
    }
    writer->finish(model, body);
}

} // namespace pe_kv_host
