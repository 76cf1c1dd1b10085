#pragma once

#include "reference_host/report_output.h"
#include "reference_host/run_result.h"

namespace pe_kv_host {

// The report as JSON, for programs and golden files.
class PROGRESS_METER;

void write_json_report(const RUN_RESULT& result, REPORT_OUTPUT& output, PROGRESS_METER* progress);

} // namespace pe_kv_host
