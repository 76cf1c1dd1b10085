/*
 * Lays out a table whose column widths are known only once its rows are in. add_row() stores the
 * cells; write() first measures headings and rows, then sends each line through write_line(),
 * which pads to those widths.
 */
#include "reference_host/report/text_table.h"

#include <algorithm>
#include <stdexcept>

namespace pe_kv_host {

std::size_t character_count(std::string_view text) noexcept
{
    // A byte of the form 10xxxxxx continues a character and is not counted: the bytes C3 A9 count
    // as one.
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0U) != 0x80U;
    }));
}

void TEXT_TABLE::add_row(std::vector<std::string> cells)
{
    // write() indexes each row by column with no check of its own, so the count is settled here.
    if (cells.size() != m_columns.size()) {
        throw std::logic_error("a table row of another number of cells than columns");
    }
    m_rows.push_back(std::move(cells));
}

void TEXT_TABLE::write(REPORT_OUTPUT& output, std::size_t indent, std::string_view label) const
{
    std::vector<std::size_t> widths(m_columns.size());
    std::vector<std::string> headings;
    for (std::size_t column = 0; column < m_columns.size(); ++column) {
        headings.push_back(m_columns[column].m_heading);
        widths[column] = character_count(headings.back());
        for (const std::vector<std::string>& row : m_rows) {
            widths[column] = std::max(widths[column], character_count(row[column]));
        }
    }
    std::string first(indent, ' ');
    if (!label.empty()) {
        first = "  " + std::string(label);
        // At least one blank parts the label from the first heading. A label too long for the
        // indent shifts the heading line but not the rows.
        first.append(indent > first.size() ? indent - first.size() : 1, ' ');
    }
    write_line(output, std::move(first), headings, widths);
    for (const std::vector<std::string>& row : m_rows) {
        write_line(output, std::string(indent, ' '), row, widths);
    }
}

void TEXT_TABLE::write_line(REPORT_OUTPUT& output, std::string line,
                            const std::vector<std::string>& cells,
                            const std::vector<std::size_t>& widths) const
{
    for (std::size_t column = 0; column < cells.size(); ++column) {
        if (column != 0) {
            line += "  ";
        }
        // Cannot wrap below zero, since the width is the largest count in the column.
        const std::size_t padding = widths[column] - character_count(cells[column]);
        if (m_columns[column].m_align == ALIGN::RIGHT) {
            line.append(padding, ' ');
            line += cells[column];
        } else {
            line += cells[column];
            line.append(padding, ' ');
        }
    }
    // Drops the padding after a left-aligned last cell. On a line of blanks alone, npos + 1 wraps
    // to 0 and all of it goes.
    line.erase(line.find_last_not_of(' ') + 1);
    line += '\n';
    output.write(line);
}

} // namespace pe_kv_host
