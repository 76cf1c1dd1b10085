#pragma once

#include <string_view>

#include "reference_host/design/design_units.h"
#include "reference_host/report/csv_rows.h"
#include "reference_host/report/report_options.h"
#include "reference_host/report/report_output.h"
#include "reference_host/report/report_writer.h"

namespace pe_kv_host {

// The report as CSV (RFC 4180), for spreadsheets and data-frame libraries:
// a header row, then a row per rail power of each element, in the design's
// order, with the power's state and its numbers exact; an element without
// power has one row without a rail. Lines end in CR LF; a field is quoted
// when it holds a comma, a quote, a line break or another control
// character, with its quotes doubled. The report holds no totals: every row
// is a power of its own, so that a sum over the rows counts each once.
class CSV_REPORT : public REPORT_WRITER
{
public:
    CSV_REPORT(REPORT_OUTPUT& output, const REPORT_OPTIONS& options, const DESIGN_UNITS& units);

    BODY_RULES body_rules() const override { return BODY_RULES{false, "", 0}; }
    void begin() override;
    void write_blocks(const BLOCK_LIST& blocks, CHUNK_TEXT& text) const override;
    void finish(const REPORT_MODEL& model, REPORT_BODY& body) override;

private:
    REPORT_OUTPUT& m_output;
    const char* m_power_unit;
    bool m_begun = false;
};

} // namespace pe_kv_host
