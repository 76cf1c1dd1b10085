#pragma once

#include <cstddef>

#include "reference_host/design/design_units.h"
#include "reference_host/report/element_choice.h"
#include "reference_host/report/kind_texts.h"
#include "reference_host/report/readable_numbers.h"
#include "reference_host/report/report_options.h"
#include "reference_host/report/report_output.h"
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

    // The highest elements that the summary and the table list: with
    // --detail the body holds every element and the table needs none.
    static std::size_t listed_elements(const REPORT_OPTIONS& options) noexcept;

    // The table's rows follow the summary.
    BODY_RULES body_rules() const override
    {
        return BODY_RULES{true, "", ELEMENT_CHOICE::FLAGGED_LIMIT};
    }
    void write_blocks(const BLOCK_LIST& blocks, CHUNK_TEXT& text) const override;
    void finish(const REPORT_MODEL& model, REPORT_BODY& body) override;

private:
    void write_summary(const REPORT_MODEL& model);
    void write_element_table(const REPORT_MODEL& model, REPORT_BODY& body);

    REPORT_OUTPUT& m_output;
    REPORT_OPTIONS m_options;
    ELEMENT_CHOICE m_choice;
    READABLE_NUMBERS m_numbers;
    KIND_TEXTS m_texts;
};

} // namespace pe_kv_host
