// The summary that the reports for people open with, computed once from the
// model as tables of cells and notes: the text and HTML writers only render
// it, each escaping the design's texts for its medium.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "reference_host/report/kind_texts.h"
#include "reference_host/report/readable_numbers.h"
#include "reference_host/report/report_model.h"
#include "reference_host/report/report_options.h"
#include "reference_host/text/shown_text.h"

namespace pe_kv_host {

// The most rails that the summary's rail table shows, one a row; the
// others are summed on one row.
constexpr std::size_t SUMMARY_RAIL_LIMIT = 40;

// A piece of a cell's text: the program's own words, which any medium shows
// as they are, or a text of the design or of the run, which a writer
// escapes and cuts as its medium needs.
struct SUMMARY_PIECE
{
    SUMMARY_PIECE(std::string text, bool foreign = false, std::size_t limit = SHOWN_TEXT_LIMIT,
                  CUT cut = CUT::END)
        : m_text(std::move(text)), m_foreign(foreign), m_limit(limit), m_cut(cut)
    {}
    // A text of the design that the model keeps: one set aside is read
    // back and cut here, so that a summary holds no more of it than it
    // shows.
    static SUMMARY_PIECE kept(const KEPT_TEXT& text, std::size_t limit = SHOWN_TEXT_LIMIT,
                              CUT cut = CUT::END);

    std::string m_text;
    bool m_foreign = false;
    std::size_t m_limit = SHOWN_TEXT_LIMIT;
    CUT m_cut = CUT::END;
};

struct SUMMARY_CELL
{
    std::vector<SUMMARY_PIECE> m_pieces;

    SUMMARY_CELL() = default;
    // The program's own words.
    SUMMARY_CELL(std::string own) { m_pieces.emplace_back(std::move(own)); }
    // A text of the design or of the run.
    static SUMMARY_CELL foreign(std::string text, std::size_t limit = SHOWN_TEXT_LIMIT,
                                CUT cut = CUT::END);
    // An instance path, cut at its start as a table's column of names is.
    static SUMMARY_CELL path(std::string text)
    {
        return foreign(std::move(text), SHOWN_NAME_LIMIT, CUT::START);
    }
    static SUMMARY_CELL kept_path(const KEPT_TEXT& text);
    SUMMARY_CELL& then(std::string own);
    SUMMARY_CELL& then_foreign(std::string text);
    SUMMARY_CELL& then_kept(const KEPT_TEXT& text);
};

struct SUMMARY_COLUMN
{
    SUMMARY_COLUMN(std::string heading, bool number = false, bool message = false)
        : m_heading(std::move(heading)), m_number(number), m_message(message)
    {}

    std::string m_heading;
    // A column of numbers, aligned right.
    bool m_number = false;
    // A column of messages, which may wrap where a page has room to.
    bool m_message = false;
};

enum class SUMMARY_ROW_KIND
{
    PLAIN,
    // The sum of the rows above it.
    TOTAL,
    // A row that needs a reader's attention: an internal error.
    FLAGGED,
};

struct SUMMARY_ROW
{
    std::vector<SUMMARY_CELL> m_cells;
    SUMMARY_ROW_KIND m_kind = SUMMARY_ROW_KIND::PLAIN;
    // In a tree of rows (the hierarchy): its level from 1, its path, its
    // sums and its share of the total after the scaling, as a fraction
    // (none: no number to show), for a writer that draws the tree.
    std::size_t m_level = 0;
    KEPT_TEXT m_key;
    POWER_TOTAL m_power;
    std::optional<double> m_share;
};

struct SUMMARY_NOTE
{
    std::string m_text;
    // A warning: the figures above it are not the whole story.
    bool m_warning = false;
};

// A titled table with the notes that follow it. `m_id` names it for the
// HTML page and its script.
struct SUMMARY_TABLE
{
    SUMMARY_TABLE(std::string id, std::string title, std::vector<SUMMARY_COLUMN> columns)
        : m_id(std::move(id)), m_title(std::move(title)), m_columns(std::move(columns))
    {}

    std::string m_id;
    std::string m_title;
    std::vector<SUMMARY_COLUMN> m_columns;
    std::vector<SUMMARY_ROW> m_rows;
    // Said in place of the table when it has no row.
    std::string m_empty;
    std::vector<SUMMARY_NOTE> m_notes;

    SUMMARY_ROW& add_row(std::vector<SUMMARY_CELL> cells,
                         SUMMARY_ROW_KIND kind = SUMMARY_ROW_KIND::PLAIN);
};

struct SUMMARY_HEADING_LINE
{
    std::string m_label;
    SUMMARY_CELL m_value;
};

struct SUMMARY_HEADING
{
    // "pe-kv-host 2.0.0".
    std::string m_program;
    std::string m_design_file;
    std::vector<SUMMARY_HEADING_LINE> m_lines;
};

// The summary of a run for people, in the order a report shows it: the
// heading, then the tables (the counts, the power per rail, by class, by
// block, the highest elements, the internal errors by check), each with its
// notes. A table of power sums shows a count of the powers left out only in
// a run that left some out.
class PEOPLE_SUMMARY
{
public:
    PEOPLE_SUMMARY(const REPORT_MODEL& model, const REPORT_OPTIONS& options,
                   const READABLE_NUMBERS& numbers, KIND_TEXTS& texts);

    const SUMMARY_HEADING& heading() const noexcept { return m_heading; }
    const std::vector<SUMMARY_TABLE>& tables() const noexcept { return m_tables; }
    // The table of that id, or null: a run without power has no split.
    const SUMMARY_TABLE* table(const std::string& id) const noexcept;

private:
    SUMMARY_HEADING m_heading;
    std::vector<SUMMARY_TABLE> m_tables;
};

// `part` as a fraction of `whole`, divided first so that no product
// overflows; none where there is no number: a whole of zero, or a part or
// whole beyond the range of a double.
std::optional<double> share_of(double part, double whole) noexcept;

// "1 block", "2 blocks".
std::string plural(std::size_t count, const char* one, const char* more);

} // namespace pe_kv_host
