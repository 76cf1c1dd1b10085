#include "reference_host/report/html_report.h"

#include <cmath>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "reference_host/report/html_assets.h"
#include "reference_host/report/html_text.h"
#include "reference_host/report/svg_charts.h"

namespace pe_kv_host {

namespace {

std::string number_cell(const std::string& text)
{
    return "<td class=\"number\">" + text + "</td>";
}

std::string heading_cells(const std::vector<std::string>& headings, std::size_t numbers_from)
{
    std::string cells;
    for (std::size_t column = 0; column < headings.size(); ++column) {
        cells += column >= numbers_from ? "<th class=\"number\">" : "<th>";
        cells += headings[column] + "</th>";
    }
    return cells;
}

// The columns of a table of power sums after those that name the row, as
// the text report lays them out: the counts of powers left out only in a
// run that left some out.
class POWER_CELLS
{
public:
    POWER_CELLS(const REPORT_MODEL& model, const READABLE_NUMBERS& numbers)
        : m_numbers(numbers), m_total(model.total()), m_left_out(model.total().m_left_out != 0),
          m_overflowed(model.total().m_overflowed != 0)
    {}

    std::vector<std::string> headings(std::vector<std::string> naming) const
    {
        if (m_left_out) {
            naming.emplace_back("left out");
        }
        if (m_overflowed) {
            naming.emplace_back("overflowed");
        }
        for (const char* heading : {"before", "after", "change", "share"}) {
            naming.emplace_back(heading);
        }
        return naming;
    }

    std::string cells(const POWER_TOTAL& power) const
    {
        std::string cells;
        if (m_left_out) {
            cells += number_cell(std::to_string(power.m_left_out));
        }
        if (m_overflowed) {
            cells += number_cell(std::to_string(power.m_overflowed));
        }
        cells += number_cell(m_numbers.power(power.m_before));
        cells += number_cell(m_numbers.power(power.m_after));
        cells += number_cell(m_numbers.change(power.m_after - power.m_before));
        cells += number_cell(READABLE_NUMBERS::share(power.m_after, m_total.m_after));
        return cells;
    }

private:
    const READABLE_NUMBERS& m_numbers;
    const POWER_TOTAL& m_total;
    bool m_left_out;
    bool m_overflowed;
};

void write_heading(REPORT_OUTPUT& output, const REPORT_MODEL& model)
{
    const REPORT_HEADING& heading = model.heading();
    const DESIGN_UNITS& units = heading.m_units;
    const auto unit = [](const char* name, bool declared) {
        return fmt::format("{}, {}", name,
                           declared ? "as the design declares"
                                    : "assumed: the design declares none");
    };
    output.print("<header>\n<h1>Power report: {}</h1>\n<table class=\"heading\">\n",
                 html_text(heading.m_design_file));
    const auto line = [&output](const char* label, const std::string& value) {
        output.print("<tr><th>{}</th><td>{}</td></tr>\n", label, value);
    };
    line("design", html_text(heading.m_design_file));
    if (heading.m_description) {
        line("description", html_text(*heading.m_description));
    }
    line("program", fmt::format("pe-kv-host {}", program_version()));
    line("power unit", unit(unit_name(units.power()), units.m_power.has_value()));
    line("voltage unit", unit(unit_name(units.voltage()), units.m_voltage.has_value()));
    line("toggle rates", "transitions per second (tr/s), twice the clock frequency");
    line("elements", fmt::format("{} in {} block{}", model.element_count(), model.block_count(),
                                 model.block_count() == 1 ? "" : "s"));
    output.write("</table>\n</header>\n");
}

void write_counts(REPORT_OUTPUT& output, const REPORT_MODEL& model)
{
    output.print("<h2>Elements by class and status</h2>\n<table id=\"counts\">\n<tr>{}</tr>\n",
                 heading_cells({"class", "elements", status_text(ELEMENT_STATUS::OK),
                                status_text(ELEMENT_STATUS::INTERNAL_ERROR),
                                status_text(ELEMENT_STATUS::SKIPPED)},
                               1));
    for (const ELEMENT_CLASS_INFO& info : element_classes()) {
        std::string row = fmt::format("<tr><td>{}</td>{}", info.m_name,
                                      number_cell(std::to_string(model.count(info.m_class))));
        for (std::size_t status = 0; status < ELEMENT_STATUS_COUNT; ++status) {
            row += number_cell(std::to_string(model.count(info.m_class, ELEMENT_STATUS(status))));
        }
        output.write(row + "</tr>\n");
    }
    std::string total = fmt::format("<tr class=\"total\"><td>total</td>{}",
                                    number_cell(std::to_string(model.element_count())));
    for (std::size_t status = 0; status < ELEMENT_STATUS_COUNT; ++status) {
        total += number_cell(std::to_string(model.count(ELEMENT_STATUS(status))));
    }
    output.write(total + "</tr>\n</table>\n");
}

void write_left_out_note(REPORT_OUTPUT& output, const POWER_TOTAL& total)
{
    if (total.m_left_out != 0) {
        output.print("<p class=\"warning\">The sums leave out {} power{} whose scaling did not "
                     "complete: an element that failed, or was skipped, first.</p>\n",
                     total.m_left_out, total.m_left_out == 1 ? "" : "s");
    }
    if (total.m_overflowed != 0) {
        output.print("<p class=\"warning\">The sums leave out {} power{} whose scaling "
                     "overflowed: beyond the range of a double.</p>\n",
                     total.m_overflowed, total.m_overflowed == 1 ? "" : "s");
    }
    if (total.sum_overflowed()) {
        output.write("<p class=\"warning\">A sum shown as overflow is beyond the range of a "
                     "double.</p>\n");
    }
}

void write_rails(REPORT_OUTPUT& output, const REPORT_MODEL& model, const POWER_CELLS& power,
                 const READABLE_NUMBERS& numbers)
{
    output.write("<h2>Power per rail, before and after the VID-max scaling</h2>\n");
    if (model.rail_totals().empty()) {
        output.write("<p class=\"note\">None: no element gives a power.</p>\n");
        return;
    }
    output.write(rail_chart(model, numbers));
    output.print("<table id=\"rails\">\n<tr>{}</tr>\n",
                 heading_cells(power.headings({"rail", "elements"}), 0));
    for (const RAIL_TOTAL& rail : model.rail_totals()) {
        output.print("<tr>{}{}{}</tr>\n", number_cell(std::to_string(rail.m_rail)),
                     number_cell(std::to_string(rail.m_power.m_elements)),
                     power.cells(rail.m_power));
    }
    output.print("<tr class=\"total\"><td>total</td><td></td>{}</tr>\n</table>\n",
                 power.cells(model.total()));
    write_left_out_note(output, model.total());
}

void write_split(REPORT_OUTPUT& output, const REPORT_MODEL& model, const POWER_CELLS& power,
                 const READABLE_NUMBERS& numbers)
{
    output.write("<h2>Power by class and by block</h2>\n<div class=\"charts\">\n");
    std::vector<SHARE_BAR> classes;
    for (const ELEMENT_CLASS_INFO& info : element_classes()) {
        classes.push_back(SHARE_BAR{info.m_name, model.class_total(info.m_class)});
    }
    output.print("<figure><figcaption>By class, after the scaling</figcaption>\n{}</figure>\n",
                 share_chart("class-chart", "Power by class", classes, model.total(), numbers));
    std::vector<SHARE_BAR> blocks;
    for (const BLOCK_TOTAL& block : model.highest_blocks()) {
        blocks.push_back(SHARE_BAR{block.m_instance, block.m_power});
    }
    const OTHER_BLOCKS& others = model.other_blocks();
    if (others.m_blocks != 0) {
        blocks.push_back(SHARE_BAR{fmt::format("{} more blocks", others.m_blocks), others.m_power});
    }
    if (!blocks.empty()) {
        output.print("<figure><figcaption>By block, highest first</figcaption>\n{}</figure>\n",
                     share_chart("block-chart", "Power by block", blocks, model.total(), numbers));
    }
    output.write("</div>\n");
    output.print("<table id=\"classes\">\n<tr>{}</tr>\n",
                 heading_cells(power.headings({"class", "elements"}), 1));
    for (const ELEMENT_CLASS_INFO& info : element_classes()) {
        output.print("<tr><td>{}</td>{}{}</tr>\n", info.m_name,
                     number_cell(std::to_string(model.count(info.m_class))),
                     power.cells(model.class_total(info.m_class)));
    }
    output.print("<tr class=\"total\"><td>total</td>{}{}</tr>\n</table>\n",
                 number_cell(std::to_string(model.element_count())), power.cells(model.total()));
    if (model.highest_blocks().empty()) {
        return;
    }
    output.print("<table id=\"blocks\">\n<tr>{}</tr>\n",
                 heading_cells(power.headings({"block", "class", "elements"}), 2));
    for (const BLOCK_TOTAL& block : model.highest_blocks()) {
        output.print("<tr><td>{}</td><td>{}</td>{}{}</tr>\n",
                     html_text(block.m_instance, SHOWN_NAME_LIMIT, CUT::START),
                     element_class_name(block.m_class),
                     number_cell(std::to_string(block.m_elements)), power.cells(block.m_power));
    }
    if (others.m_blocks != 0) {
        output.print("<tr><td>{} more blocks</td><td></td>{}{}</tr>\n", others.m_blocks,
                     number_cell(std::to_string(others.m_elements)), power.cells(others.m_power));
    }
    output.write("</table>\n");
}

void write_highest(REPORT_OUTPUT& output, const REPORT_MODEL& model,
                   const READABLE_NUMBERS& numbers, KIND_TEXTS& texts, std::size_t top)
{
    const std::vector<ELEMENT_ROW>& rows = model.highest_elements();
    const std::size_t shown = std::min(top, rows.size());
    if (shown == 0) {
        return;
    }
    output.print(
        "<h2>The {} highest-power elements{}</h2>\n<table id=\"highest\">\n<tr>{}</tr>\n", shown,
        shown < model.element_count() ? fmt::format(" of {}", model.element_count())
                                      : std::string(),
        heading_cells({"element", "class", "kind", "status", "path", "before", "after", "share"},
                      5));
    for (std::size_t rank = 0; rank < shown; ++rank) {
        const ELEMENT_ROW& row = rows[rank];
        output.print(
            "<tr><td>#{}</td><td>{}</td><td>{}</td><td>{}</td><td>{}</td>{}{}{}</tr>\n", row.m_id,
            element_class_name(row.m_class), html_text(texts(row.m_kind)),
            status_text(row.m_status), html_text(row.m_path, SHOWN_NAME_LIMIT, CUT::START),
            number_cell(numbers.power(row.m_power.m_before)),
            number_cell(numbers.power(row.m_power.m_after)),
            number_cell(READABLE_NUMBERS::share(row.m_power.m_after, model.total().m_after)));
    }
    output.write("</table>\n");
}

void write_errors(REPORT_OUTPUT& output, const REPORT_MODEL& model)
{
    if (model.internal_errors() == 0) {
        return;
    }
    output.print("<h2>Internal errors by check: {} element{}</h2>\n<table id=\"errors\">\n"
                 "<tr><th class=\"number\">elements</th><th class=\"number\">first</th>"
                 "<th>operation</th><th>check</th></tr>\n",
                 model.internal_errors(), model.internal_errors() == 1 ? "" : "s");
    for (const ERROR_GROUP& group : model.error_groups()) {
        output.print("<tr class=\"flagged\">{}{}<td>{}</td><td class=\"error\">{}: {}:{}: {}</td>"
                     "</tr>\n",
                     number_cell(std::to_string(group.m_count)),
                     number_cell(fmt::format("#{}", group.m_first_id)),
                     operation_name(group.m_operation), html_text(group.m_module),
                     html_text(group.m_file), group.m_line, html_text(group.m_message));
    }
    if (model.other_errors() != 0) {
        output.print("<tr class=\"flagged\">{}<td></td><td></td><td>other checks</td></tr>\n",
                     number_cell(std::to_string(model.other_errors())));
    }
    output.write("</table>\n");
}

// A row of the table of elements; `error` when the element has one.
void write_row(REPORT_OUTPUT& output, const ELEMENT_ROW& row, const INTERNAL_ERROR_RECORD* error,
               const READABLE_NUMBERS& numbers, KIND_TEXTS& texts)
{
    const POWER_TOTAL& power = row.m_power;
    const bool needs_attention =
        row.m_status == ELEMENT_STATUS::INTERNAL_ERROR || power.m_overflowed != 0;
    // An overflowed power is beyond every number: it sorts above them.
    const std::string after =
        power.m_overflowed != 0
            ? "<td class=\"number\" data-v=\"Infinity\">overflow</td>"
            : fmt::format("<td class=\"number\" data-v=\"{}\">{}</td>", exact_number(power.m_after),
                          numbers.power(power.m_after));
    output.print(
        "<tr{}><td class=\"number\" data-v=\"{}\">#{}</td><td>{}</td><td>{}</td>"
        "<td>{}</td><td class=\"status\">{}</td>"
        "<td class=\"number\" data-v=\"{}\">{}</td>{}<td class=\"error\">{}</td></tr>\n",
        needs_attention ? " class=\"flagged\"" : "", row.m_id, row.m_id,
        html_text(row.m_path, SHOWN_NAME_LIMIT, CUT::START), element_class_name(row.m_class),
        html_text(texts(row.m_kind)), status_text(row.m_status), exact_number(power.m_before),
        numbers.power(power.m_before), after,
        error == nullptr ? std::string()
                         : fmt::format("{}: {}: {}:{}: {}", operation_name(error->m_operation),
                                       html_text(error->m_module), html_text(error->m_file),
                                       error->m_line, html_text(error->m_message)));
}

} // namespace

HTML_REPORT::HTML_REPORT(REPORT_OUTPUT& output, const REPORT_OPTIONS& options,
                         const DESIGN_UNITS& units)
    : m_output(output), m_options(options), m_selection(options.m_instances),
      m_numbers(options.m_digits, units.power())
{}

void HTML_REPORT::lay_out(const BLOCK_LIST& blocks, CHUNK_TEXT& text) const
{
    using SHOWS = CHUNK_TEXT::SHOWS;
    KIND_TEXTS texts;
    for (const BLOCK_RECORDS* chunk_block : blocks) {
        const BLOCK_RECORDS& block = *chunk_block;
        for (const ELEMENT_RECORD& element : block.m_elements) {
            const bool needs_attention = flagged(element);
            const bool listed =
                m_options.m_detail ||
                (!m_selection.empty() &&
                 m_selection.matches(block.m_instance, element.m_instance_path
                                                           ? *element.m_instance_path
                                                           : block.m_instance));
            if (listed || needs_attention) {
                write_row(text.output(), row_of(block, element), element.m_internal_error.get(),
                          m_numbers, texts);
                text.end_piece(!listed           ? SHOWS::FLAGGED
                               : needs_attention ? SHOWS::LISTED_FLAGGED
                                                 : SHOWS::LISTED,
                               element.m_id);
            }
        }
    }
}

void HTML_REPORT::finish(const REPORT_MODEL& model, REPORT_BODY& body)
{
    m_output.print("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                   "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                   "<title>Power report: {}</title>\n<style>\n{}</style>\n</head>\n<body>\n",
                   html_text(model.heading().m_design_file), HTML_REPORT_STYLE);
    write_summary(model);
    write_element_table(model, body);
    m_output.print("<script>\n{}</script>\n</body>\n</html>\n", HTML_REPORT_SCRIPT);
}

void HTML_REPORT::write_summary(const REPORT_MODEL& model)
{
    write_heading(m_output, model);
    write_counts(m_output, model);
    const POWER_CELLS power(model, m_numbers);
    write_rails(m_output, model, power, m_numbers);
    // Without a power there is nothing to split.
    if (!model.rail_totals().empty()) {
        write_split(m_output, model, power, m_numbers);
        write_highest(m_output, model, m_numbers, m_texts, m_options.m_top);
    }
    write_errors(m_output, model);
}

void HTML_REPORT::write_element_table(const REPORT_MODEL& model, REPORT_BODY& body)
{
    // The highest elements that the rows spooled do not hold already.
    std::vector<const ELEMENT_ROW*> highest;
    if (!m_options.m_detail) {
        for (const ELEMENT_ROW& row : model.highest_elements()) {
            const bool spooled =
                body.is_flagged_shown(row.m_id) ||
                (!m_selection.empty() && m_selection.matches(row.m_block, row.m_path));
            if (!spooled) {
                highest.push_back(&row);
            }
        }
    }
    const std::size_t rows = body.listed() + body.flagged_shown() + highest.size();
    m_output.print("<section id=\"elements\">\n<h2>Elements</h2>\n<p class=\"note\">");
    if (rows == model.element_count()) {
        m_output.print("All {} elements.", rows);
    } else {
        m_output.print("{} of {} elements: the {} highest-power", rows, model.element_count(),
                       model.highest_elements().size());
        if (body.flagged() != 0) {
            m_output.print(", {} with an internal error or an overflow{}", body.flagged_shown(),
                           body.flagged_shown() < body.flagged()
                               ? fmt::format(" (the first of {})", body.flagged())
                               : std::string());
        }
        if (!m_selection.empty()) {
            m_output.write(", those that --instance selects");
        }
        m_output.write(". --detail lists every element; the JSON and CSV reports hold every "
                       "element and every number exactly.");
    }
    m_output.write("</p>\n<div class=\"controls\"><input id=\"element-filter\" type=\"search\" "
                   "placeholder=\"Filter by path, class, kind, status, error\" "
                   "aria-label=\"Filter the elements\"><label><input id=\"flagged-only\" "
                   "type=\"checkbox\"> only internal errors and overflows</label>"
                   "<span id=\"shown-count\" class=\"note\"></span></div>\n"
                   "<table id=\"element-table\">\n<thead><tr>"
                   "<th class=\"number\" data-type=\"number\">element</th><th>path</th>"
                   "<th>class</th><th>kind</th><th>status</th>"
                   "<th class=\"number\" data-type=\"number\" data-first=\"descending\">before"
                   "</th><th class=\"number\" data-type=\"number\" data-first=\"descending\" "
                   "data-initial>after</th><th>internal error</th></tr></thead>\n<tbody>\n");
    body.copy_to(m_output);
    for (const ELEMENT_ROW* row : highest) {
        write_row(m_output, *row, nullptr, m_numbers, m_texts);
    }
    m_output.write("</tbody>\n</table>\n</section>\n");
}

} // namespace pe_kv_host
