#pragma once

#include "reference_host/compare/compare_result.h"
#include "reference_host/report/report_output.h"

namespace pe_kv_host {

// The comparison for spreadsheets: a row per sum (the total, each rail,
// class and hierarchy level, the blocks listed) and per power entry of each
// element listed, numbers exact, in the old report's power unit. Fields are
// written as in the CSV report.
void write_compare_csv(const COMPARE_RESULT& result, REPORT_OUTPUT& output);

} // namespace pe_kv_host
