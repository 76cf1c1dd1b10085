#pragma once

#include "reference_host/flow/run_result.h"
#include "reference_host/report/report_output.h"

namespace pe_kv_host {

// The report as JSON, for programs and golden files.
class PROGRESS_METER;

void write_json_report(const RUN_RESULT& result, REPORT_OUTPUT& output, PROGRESS_METER* progress);

} // namespace pe_kv_host
