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

// The report for people to read: a summary in stated units (the heading,
// the counts of elements, the power per rail with its change and share and
// a total, the subtotals per class and per block, the highest elements, the
// internal errors by check), then the detail of the elements that need it:
// those with an internal error or an overflowed power, those that
// --instance selects, or all with --detail (ELEMENT_CHOICE). Every text of
// the design or of the run is shown with its control characters escaped and
// cut to a readable length (shown_text).
class TEXT_REPORT : public REPORT_WRITER
{
public:
    TEXT_REPORT(REPORT_OUTPUT& output, const REPORT_OPTIONS& options, const DESIGN_UNITS& units);

    // The detail follows the summary.
    BODY_RULES body_rules() const override
    {
        return BODY_RULES{true, "", ELEMENT_CHOICE::FLAGGED_LIMIT};
    }
    void write_blocks(const BLOCK_LIST& blocks, CHUNK_TEXT& text) const override;
    void finish(const REPORT_MODEL& model, REPORT_BODY& body) override;

private:
    void write_summary(const REPORT_MODEL& model);
    void write_detail_note(const REPORT_BODY& body);

    REPORT_OUTPUT& m_output;
    REPORT_OPTIONS m_options;
    ELEMENT_CHOICE m_choice;
    READABLE_NUMBERS m_numbers;
    KIND_TEXTS m_texts;
};

} // namespace pe_kv_host
