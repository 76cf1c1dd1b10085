#pragma once

#include "reference_host/compare/compare_result.h"
#include "reference_host/report/report_format.h"
#include "reference_host/report/report_output.h"

namespace pe_kv_host {

// Lays `result` out in `format`, the formats of the run's report; numbers
// for people to `digits` significant digits.
void write_comparison(const COMPARE_RESULT& result, REPORT_FORMAT format, REPORT_OUTPUT& output,
                      int digits);

} // namespace pe_kv_host
