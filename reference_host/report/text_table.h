#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "reference_host/report/report_output.h"

namespace pe_kv_host {

// A table of a text report: a heading line, then a line per row, each
// column as wide as its widest cell and aligned left (names) or right
// (numbers), two blanks between columns. Cells are counted in characters,
// so that a UTF-8 name lines up as ASCII does.
class TEXT_TABLE
{
public:
    enum class ALIGN
    {
        LEFT,
        RIGHT,
    };
    struct COLUMN
    {
        std::string m_heading;
        ALIGN m_align = ALIGN::LEFT;
    };

    explicit TEXT_TABLE(std::vector<COLUMN> columns) : m_columns(std::move(columns)) {}

    // A row of as many cells as there are columns.
    void add_row(std::vector<std::string> cells);
    bool empty() const noexcept { return m_rows.empty(); }
    // Writes the table, each line after `indent` blanks; a `label` takes
    // the start of the first line's, after two.
    void write(REPORT_OUTPUT& output, std::size_t indent = 2, std::string_view label = {}) const;

private:
    void write_line(REPORT_OUTPUT& output, std::string line, const std::vector<std::string>& cells,
                    const std::vector<std::size_t>& widths) const;

    std::vector<COLUMN> m_columns;
    std::vector<std::vector<std::string>> m_rows;
};

// The characters of a UTF-8 text: its bytes but the continuation bytes.
std::size_t character_count(std::string_view text) noexcept;

} // namespace pe_kv_host
