#pragma once

#include <cstddef>

#include "reference_host/design/design_units.h"
#include "reference_host/report/element_choice.h"
#include "reference_host/report/kind_texts.h"
#include "reference_host/report/readable_numbers.h"
#include "reference_host/report/report_options.h"
#include "reference_host/report/report_output.h"
#include "reference_host/report/report_spool.h"
#include "reference_host/report/report_writer.h"

namespace pe_kv_host {

// The report as one HTML file that opens offline: nothing fetched, its
// style, script and charts (inline SVG, drawn here) written into it. The
// summary of the text report, charts of the power per rail and of the
// split by class and by block, the highest elements, and a table of
// elements that the reader sorts and filters, internal errors and overflows
// highlighted. To stay light on a large design the table holds the
// REPORT_MODEL::LISTED_ELEMENTS highest elements and those that
// ELEMENT_CHOICE lists, or every element with --detail; a note says which.
class HTML_REPORT : public REPORT_WRITER
{
public:
    HTML_REPORT(REPORT_OUTPUT& output, const REPORT_OPTIONS& options, const DESIGN_UNITS& units);

    void block(const BLOCK_RECORD& block) override;
    void finish(const REPORT_MODEL& model) override;

private:
    void write_summary(const REPORT_MODEL& model);
    void write_element_table(const REPORT_MODEL& model);

    REPORT_OUTPUT& m_output;
    REPORT_OPTIONS m_options;
    ELEMENT_CHOICE m_choice;
    READABLE_NUMBERS m_numbers;
    KIND_TEXTS m_texts;
    // The table's rows of the elements chosen as the blocks come, in the
    // design's order.
    REPORT_SPOOL m_rows;
    std::size_t m_row_count = 0;
};

} // namespace pe_kv_host
