#pragma once

#include <string>
#include <string_view>

#include "reference_host/flow/block_result.h"
#include "reference_host/report/kind_texts.h"
#include "reference_host/report/report_output.h"

namespace pe_kv_host {

// A field of a CSV text, quoted where it must be (CSV_REPORT says how).
void write_csv_field(REPORT_OUTPUT& output, std::string_view text);
// A field of a text of the design, marked where it could deceive
// (marked_text), then quoted where it must be.
void write_csv_text(REPORT_OUTPUT& output, std::string_view text);
// A number exactly, in the shortest form that reads back to the same
// double; nothing for one that is not finite.
void write_csv_number(REPORT_OUTPUT& output, double value);

// The rows of the CSV report of blocks, written into an output: a row per
// rail power of each element, an element without power one row without a
// rail (CSV_REPORT says how fields are written).
class CSV_ROWS
{
public:
    // `power_unit`: the name of the design's power unit, which every row
    // gives.
    CSV_ROWS(REPORT_OUTPUT& output, const char* power_unit)
        : m_output(output), m_power_unit(power_unit)
    {}

    void block(const BLOCK_RESULT& block);

private:
    void field(std::string_view text);
    // A text of the design, marked where it could deceive (marked_text).
    void text(std::string_view text);
    void number(double value);
    // An internal error's place in the design and the inputs that it read,
    // as the last two fields; empty for an element without one.
    void design_fields(const ELEMENT_RECORD& element);

    REPORT_OUTPUT& m_output;
    const char* m_power_unit;
    KIND_TEXTS m_texts;
};

// `text` as a CSV cell of the design's texts holds it: as it is, unless a
// spreadsheet would take it for a formula (it starts with =, +, -, @, a
// tab or a CR) or it holds a character that a terminal obeys or that hides
// itself (C0 controls but for tab and line breaks, DEL, C1, bidirectional
// and zero-width characters); also when it starts with a quote. Then it is
// marked with a leading ', each backslash doubled and each such character
// written as \uXXXX. A reader undoes it exactly: a cell that starts with '
// loses it, then \\ and \uXXXX are read back.
std::string marked_text(std::string_view text);

} // namespace pe_kv_host
