#pragma once

#include "reference_host/compare/compare_result.h"
#include "reference_host/report/report_output.h"

namespace pe_kv_host {

// The comparison for people: one summary line, then, only where the
// reports differ beyond the tolerance, the sums that moved (per rail,
// class, hierarchy level and block) and the elements, the largest change
// first. Numbers to `digits` significant digits.
void write_compare_text(const COMPARE_RESULT& result, REPORT_OUTPUT& output, int digits);

// The summary line, also the first line of every other format's summary.
std::string compare_summary_line(const COMPARE_RESULT& result, int digits);

} // namespace pe_kv_host
