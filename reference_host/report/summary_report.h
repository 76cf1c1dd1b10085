#pragma once

#include "reference_host/design/design_units.h"
#include "reference_host/report/json_writer.h"
#include "reference_host/report/report_options.h"
#include "reference_host/report/report_output.h"
#include "reference_host/report/report_writer.h"

namespace pe_kv_host {

// The version of the JSON summary's format, which is not the report's.
constexpr int JSON_SUMMARY_FORMAT_VERSION = 1;

// A small JSON document for scripts, a CI check or a dashboard: the counts,
// the totals per rail, per class and per hierarchy level (each level's
// heaviest --top children and the rest on one line, down to --depth), the
// --instance totals, the internal errors by check and the overflows. It
// holds no element, so that its size does not grow with the design's.
class SUMMARY_REPORT : public REPORT_WRITER
{
public:
    SUMMARY_REPORT(REPORT_OUTPUT& output, const REPORT_OPTIONS& options, const DESIGN_UNITS& units);

    // No body: the summary holds no element.
    BODY_RULES body_rules() const override { return BODY_RULES{}; }
    void write_blocks(const BLOCK_LIST& blocks, CHUNK_TEXT& text) const override;
    void finish(const REPORT_MODEL& model, REPORT_BODY& body) override;

private:
    JSON_WRITER m_json;
    REPORT_OPTIONS m_options;
};

} // namespace pe_kv_host
