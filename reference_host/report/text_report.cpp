/*
 * Builds the text report in two parts that meet in finish(). write_blocks() formats element
 * details into the chunk it is given, without touching m_output; finish() then writes the summary
 * tables and a note on which details follow, and copies the collected body behind them. The note
 * takes its counts from the body, so the blocks must have been written before finish(). Summary
 * tables go through cell_text() into a TEXT_TABLE.
 */
#include "reference_host/report/text_report.h"

#include <string>
#include <vector>

#include <fmt/format.h>

#include "reference_host/report/people_summary.h"
#include "reference_host/report/text_detail.h"
#include "reference_host/report/text_table.h"
#include "reference_host/text/shown_text.h"

namespace pe_kv_host {

namespace {

// The heading's labels take the first column.
constexpr int HEADING_WIDTH = 16;

std::string cell_text(const SUMMARY_CELL& cell)
{
    std::string text;
    for (const SUMMARY_PIECE& piece : cell.m_pieces) {
        // Only foreign pieces go through shown_text, each with its own limit and cut; the others
        // go in as they stand, so a piece holding outside text must have m_foreign set.
        text +=
            piece.m_foreign ? shown_text(piece.m_text, piece.m_limit, piece.m_cut) : piece.m_text;
    }
    return text;
}

void write_heading(REPORT_OUTPUT& output, const SUMMARY_HEADING& heading)
{
    output.print("{} power report\n", heading.m_program);
    for (const SUMMARY_HEADING_LINE& line : heading.m_lines) {
        output.print("  {:<{}}{}\n", line.m_label, HEADING_WIDTH - 2, cell_text(line.m_value));
    }
}

void write_table(REPORT_OUTPUT& output, const SUMMARY_TABLE& table)
{
    output.print("\n{}\n", table.m_title);
    // A table without rows shows its title and m_empty, and returns before the column headings and
    // the notes.
    if (table.m_rows.empty()) {
        output.print("  {}\n", table.m_empty);
        return;
    }
    std::vector<TEXT_TABLE::COLUMN> columns;
    for (const SUMMARY_COLUMN& column : table.m_columns) {
        columns.push_back({column.m_heading,
                           column.m_number ? TEXT_TABLE::ALIGN::RIGHT : TEXT_TABLE::ALIGN::LEFT});
    }
    TEXT_TABLE text(std::move(columns));
    for (const SUMMARY_ROW& row : table.m_rows) {
        // A row needs one cell per column, or add_row throws.
        std::vector<std::string> cells;
        for (const SUMMARY_CELL& cell : row.m_cells) {
            cells.push_back(cell_text(cell));
        }
        text.add_row(std::move(cells));
    }
    text.write(output);
    for (const SUMMARY_NOTE& note : table.m_notes) {
        output.print("  {}\n", note.m_text);
    }
}

} // namespace

// m_output is a reference, so the output must outlive the report; the options are copied.
TEXT_REPORT::TEXT_REPORT(REPORT_OUTPUT& output, const REPORT_OPTIONS& options,
                         const DESIGN_UNITS& units)
    : m_output(output), m_options(options), m_choice(options),
      m_numbers(options.m_digits, units.power())
{}

void TEXT_REPORT::write_blocks(const BLOCK_LIST& blocks, CHUNK_TEXT& text) const
{
    // This method is const and the detail needs a KIND_TEXTS it may change, so it uses one of its
    // own instead of m_texts.
    KIND_TEXTS texts;
    m_choice.write_listed(
        blocks, text,
        [&](REPORT_OUTPUT& output, const BLOCK_RESULT& block, const ELEMENT_RECORD& element) {
            write_element_detail(output, block, element, texts, m_numbers);
        });
}

void TEXT_REPORT::finish(const REPORT_MODEL& model, REPORT_BODY& body)
{
    write_summary(model);
    write_detail_note(body);
    body.copy_to(m_output);
}

void TEXT_REPORT::write_summary(const REPORT_MODEL& model)
{
    const PEOPLE_SUMMARY summary(model, m_options, m_numbers, m_texts);
    write_heading(m_output, summary.heading());
    for (const SUMMARY_TABLE& table : summary.tables()) {
        write_table(m_output, table);
    }
}

void TEXT_REPORT::write_detail_note(const REPORT_BODY& body)
{
    const std::size_t asked = body.listed();
    const std::size_t flagged = body.flagged_shown();
    // With 3 asked and 2 flagged, the count is 5 and the last branch splits it into 3 and 2; when
    // one of them is 0, a shorter branch names the other alone.
    const std::size_t detailed = asked + flagged;
    if (detailed == 0) {
        m_output.write("\nNo element detail: --detail shows every element's, --instance PATTERN "
                       "those of some; --format json or csv gives every number exactly.\n");
        return;
    }
    m_output.print("\nElement detail: {}", plural(detailed, "element", "elements"));
    if (m_choice.every_element()) {
        m_output.write(", every one\n");
    } else if (asked == 0) {
        m_output.write(" with an internal error or an overflow\n");
    } else if (flagged == 0) {
        m_output.write(" that --instance selects\n");
    } else {
        m_output.print(": {} that --instance selects, {} with an internal error or an "
                       "overflow\n",
                       asked, flagged);
    }
    if (body.flagged_left_out() != 0) {
        m_output.print("  and {} more with an internal error or an overflow, not shown: "
                       "--detail or --instance PATTERN shows them, --format json lists all.\n",
                       body.flagged_left_out());
    }
    m_output.put('\n');
}

} // namespace pe_kv_host
