#pragma once

#include <cstddef>

#include "reference_host/design/design_units.h"
#include "reference_host/report/json_writer.h"
#include "reference_host/report/report_options.h"
#include "reference_host/report/report_output.h"
#include "reference_host/report/report_writer.h"

namespace pe_kv_host {

// The version of the JSON report's format. Version 2 added the power
// entries' state, the totals' counts of the powers left out, the overflows,
// the program and the design with its units.
constexpr int JSON_REPORT_FORMAT_VERSION = 3;

// The report as JSON, for programs and golden files: every element in the
// design's order, then the totals per rail, the counts, the program and the
// design. Every number exact.
class JSON_REPORT : public REPORT_WRITER
{
public:
    JSON_REPORT(REPORT_OUTPUT& output, const REPORT_OPTIONS& options, const DESIGN_UNITS& units);

    BODY_RULES body_rules() const override { return BODY_RULES{false, ",", 0}; }
    void begin() override;
    void write_blocks(const BLOCK_LIST& blocks, CHUNK_TEXT& text) const override;
    void finish(const REPORT_MODEL& model, REPORT_BODY& body) override;

private:
    // An element or a total a line: a diff of two reports shows which changed.
    JSON_WRITER m_json;
    bool m_begun = false;
};

} // namespace pe_kv_host
