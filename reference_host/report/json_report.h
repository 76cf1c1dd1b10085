#pragma once

#include <cstddef>

#include "reference_host/design/design_units.h"
#include "reference_host/report/json_writer.h"
#include "reference_host/report/kind_texts.h"
#include "reference_host/report/report_options.h"
#include "reference_host/report/report_output.h"
#include "reference_host/report/report_writer.h"

namespace pe_kv_host {

// The version of the JSON report's format. Version 2 added the power
// entries' state, the totals' counts of the powers left out, the overflows,
// the program and the design with its units.
constexpr int JSON_REPORT_FORMAT_VERSION = 3;

// The report as JSON, for programs and golden files: every element as its
// block comes, then the totals per rail, the counts, the program and the
// design. Every number exact.
class JSON_REPORT : public REPORT_WRITER
{
public:
    JSON_REPORT(REPORT_OUTPUT& output, const REPORT_OPTIONS& options, const DESIGN_UNITS& units);

    void block(const BLOCK_RECORD& block) override;
    std::unique_ptr<BLOCK_LAYOUT> layout_apart(REPORT_OUTPUT& output) const override;
    void laid_out(std::string_view text) override;
    void finish(const REPORT_MODEL& model) override;

private:
    void begin();

    // An element or a total a line: a diff of two reports shows which changed.
    JSON_WRITER m_json;
    KIND_TEXTS m_texts;
    bool m_begun = false;
};

} // namespace pe_kv_host
