#pragma once

#include "reference_host/compare/compare_result.h"
#include "reference_host/report/report_output.h"

namespace pe_kv_host {

// The comparison as one self-contained page: the summary, a chart of the
// change per rail and per hierarchy level (inline SVG, no script), and the
// tables of the text report. Each bar carries its exact change in a data
// attribute.
void write_compare_html(const COMPARE_RESULT& result, REPORT_OUTPUT& output, int digits);

} // namespace pe_kv_host
