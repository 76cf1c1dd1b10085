/*
 * Writes a comparison as a single HTML page with its style and charts inline. write_compare_html
 * prints the head and the summary, then the two charts, the four tables of sums and the table of
 * elements, in the order they appear on the page. Charts are built as strings and printed whole,
 * while tables go to the output row by row. One READABLE_NUMBERS formats the visible figures in
 * the result's unit, and data attributes carry the exact changes.
 */
#include "reference_host/compare/compare_html.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "reference_host/compare/compare_text.h"
#include "reference_host/report/readable_numbers.h"
#include "reference_host/text/html_text.h"

namespace pe_kv_host {

namespace {

// Tied to the markup below: `up` and `down` are the classes of the bars, and the second column of
// #elements is the instance path, left-aligned as text. It is passed to print as an argument, so
// its braces are not read as format fields.
constexpr const char* STYLE = R"(body{font-family:sans-serif;margin:1.5em;max-width:80em}
table{border-collapse:collapse;margin:.5em 0 1.5em}
th,td{padding:.2em .6em;border-bottom:1px solid #ddd;text-align:right}
th:first-child,td:first-child{text-align:left}
#elements td:nth-child(2),#elements th:nth-child(2){text-align:left}
.scroll{overflow-x:auto}
.up{fill:#c0392b}.down{fill:#2471a3}
svg text{font-size:12px}
)";

// The largest size_t, a limit that no list reaches, for lists to be shown whole.
constexpr std::size_t ALL = static_cast<std::size_t>(-1);
constexpr double CHART_WIDTH = 720.0;
constexpr double LABEL_WIDTH = 220.0;
constexpr double BAR_HEIGHT = 18.0;

// A bar per sum, from a zero axis in the middle: to the right for a rise,
// to the left for a fall, as long as its change against the largest. Each
// length is a quotient before it is a width, so that no figure overflows.
std::string change_chart(const char* id, const char* label, const std::vector<TOTAL_CHANGE>& totals,
                         std::size_t most, const READABLE_NUMBERS& numbers)
{
    std::vector<const TOTAL_CHANGE*> bars;
    double largest = 0.0;
    for (const TOTAL_CHANGE& total : totals) {
        const double change = std::fabs(total.change());
        // A change that is infinite or not a number has no length to draw and would spoil
        // `largest` for the other bars. Sums that are skipped do not count towards `most`, and as
        // the lists come largest change first, the limit drops the smallest.
        if (total.m_differs && std::isfinite(change) && bars.size() < most) {
            bars.push_back(&total);
            largest = std::max(largest, change);
        }
    }
    // The paragraph takes the chart's id, so the id is on the page either way.
    if (bars.empty()) {
        return fmt::format("<p id=\"{}\">No {} changed.</p>\n", id, label);
    }
    // The labels take the left 220 units and the bars share the other 500: each side of the axis
    // gets 250, with zero at x = 470.
    const double half = (CHART_WIDTH - LABEL_WIDTH) / 2.0;
    const double axis = LABEL_WIDTH + half;
    // The extra one and a half rows leave room for the figures under the axis: three bars give a
    // height of 81, with the axis ending at 54 and its text at 68.
    const double height = BAR_HEIGHT * (static_cast<double>(bars.size()) + 1.5);
    std::string svg =
        fmt::format("<svg id=\"{}\" role=\"img\" aria-label=\"Change of the dynamic power by {}\" "
                    "width=\"{}\" height=\"{}\" viewBox=\"0 0 {} {}\">\n",
                    id, label, CHART_WIDTH, height, CHART_WIDTH, height);
    for (std::size_t at = 0; at < bars.size(); ++at) {
        const TOTAL_CHANGE& total = *bars[at];
        const std::string name = total.m_name.text();
        const double change = total.change();
        // With a largest change of 4, a change of -1 gives 250 * 0.25 = 62.5, drawn from x = 407.5
        // to the axis. The test for zero matters because a sum may be marked as differing while
        // its change after the scaling is 0, and 0 / 0 is not a number.
        const double length = largest > 0.0 ? half * (std::fabs(change) / largest) : 0.0;
        const double y = BAR_HEIGHT * static_cast<double>(at);
        // SVG takes no negative width, so a fall starts to the left of the axis and runs up to it.
        const double x = change < 0.0 ? axis - length : axis;
        // Only the visible label is cut to 32, from its start, so that the end of a long path
        // stays readable beside the bar; the title and data-name are given the name without that
        // limit.
        svg += fmt::format(
            "<g class=\"bar\" data-name=\"{}\" data-change=\"{}\">"
            "<text x=\"{}\" y=\"{:.1f}\" text-anchor=\"end\">{}</text>"
            "<rect class=\"{}\" x=\"{:.1f}\" y=\"{:.1f}\" width=\"{:.1f}\" height=\"{:.1f}\">"
            "<title>{}: {}</title></rect></g>\n",
            html_text(name), exact_number(change), LABEL_WIDTH - 6.0, y + 13.0,
            html_text(name, 32, CUT::START), change < 0.0 ? "down" : "up", x, y + 2.0, length,
            BAR_HEIGHT - 4.0, html_text(name), html_text(numbers.change(change)));
    }
    const double axis_y = BAR_HEIGHT * static_cast<double>(bars.size());
    // The two ends of the axis are labelled with the largest change, negative and positive, so
    // both halves have the same scale.
    svg +=
        fmt::format("<line x1=\"{0}\" y1=\"0\" x2=\"{0}\" y2=\"{1}\" stroke=\"#333\"/>\n"
                    "<text class=\"axis\" x=\"{2}\" y=\"{3}\">{4}</text>"
                    "<text class=\"axis\" x=\"{0}\" y=\"{3}\" text-anchor=\"middle\">0</text>"
                    "<text class=\"axis\" x=\"{5}\" y=\"{3}\" text-anchor=\"end\">{6}</text>\n"
                    "</svg>\n",
                    axis, axis_y, LABEL_WIDTH, axis_y + 14.0, html_text(numbers.change(-largest)),
                    CHART_WIDTH, html_text(numbers.change(largest)));
    return svg;
}

void write_table(REPORT_OUTPUT& output, const char* id, const char* heading, const char* name,
                 const std::vector<TOTAL_CHANGE>& totals, std::size_t most,
                 const READABLE_NUMBERS& numbers)
{
    std::size_t shown = 0;
    output.print("<h2>{}</h2>\n<div class=\"scroll\"><table id=\"{}\">\n<tr><th>{}</th><th>old</th>"
                 "<th>new</th><th>change</th><th>before: old</th><th>new</th></tr>\n",
                 heading, id, name);
    for (const TOTAL_CHANGE& total : totals) {
        // Only rows that are printed count towards `most`; sums that do not differ are passed
        // over.
        if (!total.m_differs || shown == most) {
            continue;
        }
        ++shown;
        // The cells follow the heading: old, new and change are after the scaling, and the last
        // two are before it. Unlike the chart, a sum whose change is not finite still gets its
        // row.
        output.print(
            "<tr data-change=\"{}\"><td>{}</td><td>{}</td><td>{}</td><td>{}</td><td>{}</td>"
            "<td>{}</td></tr>\n",
            exact_number(total.change()), html_text(total.m_name.text()),
            html_text(numbers.power(total.m_old_after)),
            html_text(numbers.power(total.m_new_after)), html_text(numbers.change(total.change())),
            html_text(numbers.power(total.m_old_before)),
            html_text(numbers.power(total.m_new_before)));
    }
    output.write("</table></div>\n");
}

std::string power_cell(const std::optional<COMPARED_POWER>& power, const READABLE_NUMBERS& numbers)
{
    // "none" means that this side lacks the entry, whereas "-" before the state means that the
    // entry is there without a power after the scaling.
    if (!power) {
        return "none";
    }
    return html_text(fmt::format("{} ({})",
                                 power->m_after ? numbers.power(*power->m_after) : std::string("-"),
                                 power->m_state));
}

void write_elements(REPORT_OUTPUT& output, const COMPARE_RESULT& result,
                    const READABLE_NUMBERS& numbers)
{
    output.write("<h2>Elements, the largest changes</h2>\n<div class=\"scroll\"><table "
                 "id=\"elements\">\n<tr><th>change</th><th>instance path</th><th>kind</th>"
                 "<th>rail</th><th>old</th><th>new</th><th>internal error</th></tr>\n");
    for (const ELEMENT_CHANGE& change : result.m_elements) {
        std::string error;
        // An error that did not change leaves the cell empty. One that appeared or changed shows
        // the new message, and one that is gone shows "went away".
        if (change.error_changed()) {
            error = change.m_new_error ? change.m_new_error->m_message : "went away";
        }
        for (const POWER_CHANGE& power : change.m_power) {
            // The element carries all its power entries, so the unchanged ones are left out here.
            if (!power.m_differs) {
                continue;
            }
            output.print("<tr><td>{}</td><td>{}</td><td>{}</td><td>{}</td><td>{}</td><td>{}</td>"
                         "<td>{}</td></tr>\n",
                         change_kind_name(change.m_kind), html_text(change.m_instance_path),
                         change.m_element_kind, power.m_rail, power_cell(power.m_old, numbers),
                         power_cell(power.m_new, numbers), html_text(error));
        }
        // A row with empty rail and power cells, for an element that has no powers or whose report
        // entries changed. In the second case it may follow power rows of the same element.
        if (change.m_power.empty() || !change.m_entries.empty()) {
            output.print("<tr><td>{}</td><td>{}</td><td>{}</td><td></td><td></td><td></td>"
                         "<td>{}</td></tr>\n",
                         change_kind_name(change.m_kind), html_text(change.m_instance_path),
                         change.m_element_kind, html_text(error));
        }
    }
    output.write("</table></div>\n");
}

} // namespace

void write_compare_html(const COMPARE_RESULT& result, REPORT_OUTPUT& output, int digits)
{
    // The unit is the result's common one, to which the powers of both sides were already brought.
    const READABLE_NUMBERS numbers(digits, result.m_power_unit);
    output.print(
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<title>Power comparison: {} -> {}</title>\n<style>\n{}</style>\n</head>\n"
        "<body>\n<h1>Power comparison</h1>\n<p id=\"summary\" data-differs=\"{}\">{}</p>\n",
        html_text(result.m_old.m_name), html_text(result.m_new.m_name), STYLE,
        result.differs() ? "true" : "false",
        html_text(compare_summary_line(result, digits), 4 * SHOWN_TEXT_LIMIT));
    // The rail chart shows every rail that differs, while the level chart below stops at m_top,
    // since m_levels holds every level down to the depth.
    output.print("<h2>Change of the dynamic power after the VID-max scaling, by rail</h2>\n{}",
                 change_chart("rail-chart", "rail", result.m_rails, ALL, numbers));
    output.print(
        "<h2>By hierarchy level (to depth {})</h2>\n{}", result.m_depth,
        change_chart("level-chart", "hierarchy level", result.m_levels, result.m_top, numbers));
    write_table(output, "rails", "Rails", "rail", result.m_rails, ALL, numbers);
    write_table(output, "classes", "Classes", "class", result.m_classes, ALL, numbers);
    write_table(output, "levels", "Hierarchy levels, the largest changes", "level", result.m_levels,
                result.m_top, numbers);
    // No limit is needed here: m_blocks was already cut when the result was made.
    write_table(output, "blocks", "Blocks, the largest changes", "block", result.m_blocks, ALL,
                numbers);
    write_elements(output, result, numbers);
    output.write("</body>\n</html>\n");
}

} // namespace pe_kv_host
