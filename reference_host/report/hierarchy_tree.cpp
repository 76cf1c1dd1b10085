/*
 * Turns table rows that carry a level number into nested details elements in one pass, without
 * building a tree. The stack `open` holds the levels whose element is still open: a row first
 * closes those at its own level or deeper, then opens one itself if the next row is deeper. The
 * rows must therefore come in tree order, a parent straight before its children.
 */
#include "reference_host/report/hierarchy_tree.h"

#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "reference_host/text/html_text.h"

namespace pe_kv_host {

namespace {

constexpr double BAR_WIDTH = 200.0;

// A level's name without the indentation that lays the text table out.
std::string name_html(const SUMMARY_CELL& cell)
{
    std::string html;
    for (const SUMMARY_PIECE& piece : cell.m_pieces) {
        // A piece of the table's own that is empty or all spaces is skipped; a foreign one is kept
        // whatever it holds.
        if (!piece.m_foreign && piece.m_text.find_first_not_of(' ') == std::string::npos) {
            continue;
        }
        html += piece.m_foreign ? html_text(piece.m_text, piece.m_limit, piece.m_cut)
                                : html_text(piece.m_text);
    }
    return html;
}

} // namespace

std::string hierarchy_tree(const SUMMARY_TABLE& table, const READABLE_NUMBERS& numbers)
{
    std::string html = "<div id=\"hierarchy-tree\" class=\"tree\">\n";
    std::vector<std::size_t> open;
    for (std::size_t at = 0; at < table.m_rows.size(); ++at) {
        const SUMMARY_ROW& row = table.m_rows[at];
        // For rows of levels 1, 2, 3, 2 the last one closes the earlier level 2 and leaves level 1
        // open; the 3, a leaf, was never pushed.
        while (!open.empty() && open.back() >= row.m_level) {
            html += "</details>\n";
            open.pop_back();
        }
        const bool parent =
            at + 1 < table.m_rows.size() && table.m_rows[at + 1].m_level > row.m_level;
        // A share below zero or beyond the whole draws no bar longer than
        // the chart.
        const double share = std::clamp(row.m_share.value_or(0.0), 0.0, 1.0);
        // The text takes the share before clamping: 0.375 draws 75 of the 200, and 1.2 draws 200
        // but is passed on as 1.2.
        const std::string share_text =
            row.m_share ? numbers.share(*row.m_share, 1.0) : std::string("-");
        const std::string line = fmt::format(
            "<span class=\"name\">{}</span><svg class=\"tree-bar\" width=\"{:.0f}\" height=\"10\" "
            "aria-hidden=\"true\"><rect class=\"after\" width=\"{:.1f}\" height=\"10\"/></svg>"
            "<span class=\"value\">{} after, {}{}</span>",
            name_html(row.m_cells.front()), BAR_WIDTH, BAR_WIDTH * share,
            numbers.power(row.m_power.m_after), share_text,
            row.m_power.complete() ? "" : " (some powers left out)");
        const std::string key = row.m_key.text();
        // The path's limit is its own length, so the attribute holds it uncut even where the shown
        // name is cut. The count of elements is read from the table's second cell.
        const std::string data = fmt::format(
            "data-path=\"{}\" data-depth=\"{}\" data-elements=\"{}\" data-before=\"{}\" "
            "data-after=\"{}\"",
            html_text(key, key.size()), row.m_level,
            row.m_cells.size() > 1 && !row.m_cells[1].m_pieces.empty()
                ? row.m_cells[1].m_pieces.front().m_text
                : std::string(),
            exact_number(row.m_power.m_before), exact_number(row.m_power.m_after));
        if (parent) {
            html += fmt::format("<details class=\"level\" {}{}><summary>{}</summary>\n", data,
                                row.m_level == 1 ? " open" : "", line);
            open.push_back(row.m_level);
        } else {
            html += fmt::format("<div class=\"level leaf{}\" {}>{}</div>\n",
                                row.m_key.empty() ? " rest" : "", data, line);
        }
    }
    for (std::size_t level = 0; level < open.size(); ++level) {
        html += "</details>\n";
    }
    html += "</div>\n";
    return html;
}

} // namespace pe_kv_host
