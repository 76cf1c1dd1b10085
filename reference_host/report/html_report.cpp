/*
 * Writes the HTML page in two stages. write_blocks turns the blocks of a chunk into finished table
 * rows without needing the model; finish then writes the head, the summary with its charts and the
 * element table, and copies those rows into the middle of that table. Both stages go through
 * write_row, so a row looks the same whichever way it came. Names and messages are escaped as they
 * enter a cell, while pieces that are HTML already, such as charts, go in as they are.
 */
#include "reference_host/report/html_report.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "reference_host/report/design_place.h"
#include "reference_host/report/hierarchy_tree.h"
#include "reference_host/report/html_assets.h"
#include "reference_host/report/people_summary.h"
#include "reference_host/report/svg_charts.h"
#include "reference_host/text/html_text.h"

namespace pe_kv_host {

namespace {

// Foreign pieces are cut by the limit and the side they carry, the others by html_text's defaults.
// The result is escaped HTML and must not go through html_text again.
std::string cell_html(const SUMMARY_CELL& cell)
{
    std::string html;
    for (const SUMMARY_PIECE& piece : cell.m_pieces) {
        html += piece.m_foreign ? html_text(piece.m_text, piece.m_limit, piece.m_cut)
                                : html_text(piece.m_text);
    }
    return html;
}

void write_heading(REPORT_OUTPUT& output, const SUMMARY_HEADING& heading)
{
    output.print("<header>\n<h1>Power report: {}</h1>\n<table class=\"heading\">\n",
                 html_text(heading.m_design_file));
    for (const SUMMARY_HEADING_LINE& line : heading.m_lines) {
        output.print("<tr><th>{}</th><td>{}</td></tr>\n", html_text(line.m_label),
                     cell_html(line.m_value));
    }
    output.print("<tr><th>program</th><td>{}</td></tr>\n</table>\n</header>\n",
                 html_text(heading.m_program));
}

// The class comes with its leading space, so that it can follow the tag's name directly and a
// plain row gets a bare tag.
const char* row_class(SUMMARY_ROW_KIND kind) noexcept
{
    switch (kind) {
    case SUMMARY_ROW_KIND::PLAIN:
        break;
    case SUMMARY_ROW_KIND::TOTAL:
        return " class=\"total\"";
    case SUMMARY_ROW_KIND::FLAGGED:
        return " class=\"flagged\"";
    }
    return "";
}

const char* cell_class(const SUMMARY_COLUMN& column) noexcept
{
    return column.m_number ? " class=\"number\"" : (column.m_message ? " class=\"error\"" : "");
}

// The table's chart, drawn before it, if it has one.
std::string chart_of(const SUMMARY_TABLE& table, const REPORT_MODEL& model,
                     const READABLE_NUMBERS& numbers)
{
    // Tables are told apart by their id, so an id renamed in the summary alone loses its chart
    // without an error: the function then ends with an empty text, which write_table writes as
    // nothing.
    if (table.m_id == "rails") {
        return rail_chart(model, numbers);
    }
    if (table.m_id == "hierarchy") {
        return hierarchy_tree(table, numbers);
    }
    if (table.m_id == "classes") {
        std::vector<SHARE_BAR> classes;
        for (const ELEMENT_CLASS_INFO& info : element_classes()) {
            classes.push_back(SHARE_BAR{info.m_name, model.class_total(info.m_class)});
        }
        return fmt::format(
            "<figure><figcaption>By class, after the scaling</figcaption>\n{}</figure>\n",
            share_chart("class-chart", "Dynamic power by class", classes, model.total(), numbers));
    }
    if (table.m_id == "blocks") {
        std::vector<SHARE_BAR> blocks;
        for (const BLOCK_TOTAL& block : model.highest_blocks()) {
            blocks.push_back(SHARE_BAR{block.m_instance, block.m_power});
        }
        const OTHER_BLOCKS& others = model.other_blocks();
        // The blocks past the highest share one bar, left out when there are none; 40 of them are
        // labelled "40 more blocks". Only this bar sets the third field.
        if (others.m_blocks != 0) {
            blocks.push_back(
                SHARE_BAR{fmt::format("{} more blocks", others.m_blocks), others.m_power, true});
        }
        return fmt::format(
            "<figure><figcaption>By block, highest first</figcaption>\n{}</figure>\n",
            share_chart("block-chart", "Dynamic power by block", blocks, model.total(), numbers));
    }
    return {};
}

void write_table(REPORT_OUTPUT& output, const SUMMARY_TABLE& table, const std::string& chart)
{
    output.print("<h2>{}</h2>\n", html_text(table.m_title));
    // A table without rows shows its title and m_empty alone: the return skips the chart and the
    // notes as well.
    if (table.m_rows.empty()) {
        output.print("<p class=\"note\">{}</p>\n", html_text(table.m_empty));
        return;
    }
    // Written with write and not print: the chart is finished HTML, and print would take a brace
    // in it for a format field.
    output.write(chart);
    // A table wider than the page scrolls on its own, the page does not.
    output.print("<div class=\"table-scroll\"><table id=\"{}\">\n<tr>", table.m_id);
    for (const SUMMARY_COLUMN& column : table.m_columns) {
        output.print("<th{}>{}</th>", column.m_number ? " class=\"number\"" : "",
                     html_text(column.m_heading));
    }
    output.write("</tr>\n");
    for (const SUMMARY_ROW& row : table.m_rows) {
        output.print("<tr{}>", row_class(row.m_kind));
        for (std::size_t column = 0; column < row.m_cells.size(); ++column) {
            // Columns are looked up by the cell's position, so a row may have fewer cells than the
            // table has columns but never more.
            output.print("<td{}>{}</td>", cell_class(table.m_columns[column]),
                         cell_html(row.m_cells[column]));
        }
        output.write("</tr>\n");
    }
    output.write("</table></div>\n");
    for (const SUMMARY_NOTE& note : table.m_notes) {
        output.print("<p class=\"{}\">{}</p>\n", note.m_warning ? "warning" : "note",
                     html_text(note.m_text));
    }
}

// The error, then where the element stands in the design and what it was
// reading there, each on a line of its own.
std::string error_cell(const INTERNAL_ERROR_RECORD& error)
{
    // The texts of the record are escaped one by one here, because the result holds line break
    // elements and write_row puts it into the cell unescaped.
    std::string cell =
        fmt::format("{}: {}: {}:{}: {}<br>in the design: {}", operation_name(error.m_operation),
                    html_text(error.m_module), html_text(error.m_file), error.m_line,
                    html_text(error.m_message), html_text(design_place_text(error)));
    for (const DESIGN_INPUT& input : error.m_inputs) {
        cell += "<br>reading: " + html_text(design_input_text(input));
    }
    return cell;
}

// A row of the table of elements; `error` when the element has one.
void write_row(REPORT_OUTPUT& output, const ELEMENT_ROW& row, const INTERNAL_ERROR_RECORD* error,
               const READABLE_NUMBERS& numbers, KIND_TEXTS& texts)
{
    const POWER_TOTAL& power = row.m_power;
    const bool needs_attention =
        row.m_status == ELEMENT_STATUS::INTERNAL_ERROR || power.m_overflowed != 0;
    // An overflowed power is beyond every number: it sorts above them (1e999
    // reads as infinite, and says no "inf" to a reader); one
    // not scaled has no number, and sorts below them.
    const std::string after =
        power.m_overflowed != 0 ? "<td class=\"number\" data-v=\"1e999\">overflow</td>"
        : power.m_left_out != 0
            ? "<td class=\"number\" data-v=\"\">not scaled</td>"
            : fmt::format("<td class=\"number\" data-v=\"{}\">{}</td>", exact_number(power.m_after),
                          numbers.power(power.m_after));
    // A power is written twice: data-v holds the exact value for sorting, the cell's text the
    // readable one. The path is cut at its start, which keeps the end that tells neighbours apart.
    output.print("<tr{}><td class=\"number\" data-v=\"{}\">#{}</td><td>{}</td><td>{}</td>"
                 "<td>{}</td><td>{}</td><td>{}</td><td class=\"status\">{}</td>"
                 "<td class=\"number\" data-v=\"{}\">{}</td>{}<td class=\"error\">{}</td></tr>\n",
                 needs_attention ? " class=\"flagged\"" : "", row.m_id, row.m_id,
                 html_text(row.m_path.text(), SHOWN_NAME_LIMIT, CUT::START),
                 element_class_name(row.m_class), html_text(texts(row.m_kind)), role_text(row),
                 html_text(row.m_name, SHOWN_NAME_LIMIT), status_text(row.m_status),
                 exact_number(power.m_known_before), numbers.power(power.m_known_before), after,
                 error == nullptr ? std::string() : error_cell(*error));
}

} // namespace

// Keeps a reference to `output`, which must outlive the report, and a copy of the options. The
// numbers take their power unit from `units` here because write_blocks formats rows with no model
// at hand.
HTML_REPORT::HTML_REPORT(REPORT_OUTPUT& output, const REPORT_OPTIONS& options,
                         const DESIGN_UNITS& units)
    : m_output(output), m_options(options), m_choice(options),
      m_numbers(options.m_digits, units.power())
{}

void HTML_REPORT::write_blocks(const BLOCK_LIST& blocks, CHUNK_TEXT& text) const
{
    // Texts of its own for each call: the method is const, and m_texts is left to finish.
    KIND_TEXTS texts;
    m_choice.write_listed(
        blocks, text,
        [&](REPORT_OUTPUT& output, const BLOCK_RESULT& block, const ELEMENT_RECORD& element) {
            write_row(output, row_of(block, element), element.m_internal_error.get(), m_numbers,
                      texts);
        });
}

void HTML_REPORT::finish(const REPORT_MODEL& model, REPORT_BODY& body)
{
    // The style and the script go in unescaped, since HTML does not decode entities inside those
    // elements. The script comes last, so that the table and its controls have been parsed when it
    // runs.
    m_output.print("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                   "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                   "<title>Power report: {}</title>\n<style>\n{}</style>\n</head>\n<body>\n",
                   html_text(model.heading().m_design_file), HTML_REPORT_STYLE);
    write_summary(model);
    write_element_table(model, body);
    m_output.print("<script>\n{}</script>\n</body>\n</html>\n", HTML_REPORT_SCRIPT);
}

std::size_t HTML_REPORT::listed_elements(const REPORT_OPTIONS& options) noexcept
{
    return options.m_detail ? options.m_top
                            : std::max(options.m_top, REPORT_MODEL::LISTED_ELEMENTS);
}

void HTML_REPORT::write_summary(const REPORT_MODEL& model)
{
    const PEOPLE_SUMMARY summary(model, m_options, m_numbers, m_texts);
    write_heading(m_output, summary.heading());
    for (const SUMMARY_TABLE& table : summary.tables()) {
        write_table(m_output, table, chart_of(table, model, m_numbers));
    }
}

void HTML_REPORT::write_element_table(const REPORT_MODEL& model, REPORT_BODY& body)
{
    // The highest elements that the rows spooled do not hold already.
    std::vector<const ELEMENT_ROW*> highest;
    // With --detail the body has the rows already and `highest` stays empty. Otherwise an element
    // that is flagged and shown, or that a selection asks for, is passed over, or its row would
    // appear twice. The vector holds pointers, so the model's rows must stay in place until they
    // are written below.
    if (!m_options.m_detail) {
        for (const ELEMENT_ROW& row : model.highest_elements()) {
            if (!body.is_flagged_shown(row.m_id) &&
                !m_choice.asked(row.m_block.text(), row.m_path.text())) {
                highest.push_back(&row);
            }
        }
    }
    // With 3 rows listed, 2 flagged, and 10 highest elements of which 1 is flagged and 2 are asked
    // for, `highest` holds 7 and the table 12 rows.
    const std::size_t rows = body.listed() + body.flagged_shown() + highest.size();
    m_output.print("<section id=\"elements\">\n<h2>Elements</h2>\n<p class=\"note\">");
    if (rows == model.element_count()) {
        m_output.print("All {} elements.", rows);
    } else {
        // The note counts all the highest elements, including those already among the spooled
        // rows: 10 in that example, not 7.
        m_output.print("{} of {} elements: the {} highest-power", rows, model.element_count(),
                       model.highest_elements().size());
        const std::size_t flagged = body.flagged_shown();
        if (body.flagged() != 0) {
            m_output.print(
                ", {} with an internal error or an overflow{}", flagged,
                body.flagged_left_out() != 0
                    ? fmt::format(" (the first of {})", flagged + body.flagged_left_out())
                    : std::string());
        }
        if (m_choice.has_selection()) {
            m_output.write(", those that --instance selects");
        }
        m_output.write(". --detail lists every element; the JSON and CSV reports hold every "
                       "element and every number exactly.");
    }
    // The ten headings match the ten cells of write_row by position, so a column added here needs
    // its cell there, in the same place.
    m_output.write("</p>\n<div class=\"controls\"><input id=\"element-filter\" type=\"search\" "
                   "placeholder=\"Filter by path, class, kind, status, error\" "
                   "aria-label=\"Filter the elements\"><label><input id=\"flagged-only\" "
                   "type=\"checkbox\"> only internal errors and overflows</label>"
                   "<span id=\"shown-count\" class=\"note\"></span></div>\n"
                   "<div class=\"table-scroll\"><table id=\"element-table\">\n<thead><tr>"
                   "<th class=\"number\" data-type=\"number\">element</th><th>path</th>"
                   "<th>class</th><th>kind</th><th>role</th><th>name</th><th>status</th>"
                   "<th class=\"number\" data-type=\"number\" data-first=\"descending\">before"
                   "</th><th class=\"number\" data-type=\"number\" data-first=\"descending\" "
                   "data-initial>after</th><th>internal error</th></tr></thead>\n<tbody>\n");
    body.copy_to(m_output);
    for (const ELEMENT_ROW* row : highest) {
        write_row(m_output, *row, nullptr, m_numbers, m_texts);
    }
    m_output.write("</tbody>\n</table></div>\n</section>\n");
}

} // namespace pe_kv_host
