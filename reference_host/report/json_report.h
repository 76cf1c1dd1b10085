#pragma once

#include "reference_host/report/report_model.h"
#include "reference_host/report/report_output.h"

namespace pe_kv_host {

class PROGRESS_METER;

// The version of the JSON report's format.
constexpr int JSON_REPORT_FORMAT_VERSION = 1;

// The report as JSON, for programs and golden files: every element, the
// totals per rail and the count of internal errors. A step of `progress`
// per element.
void write_json_report(const REPORT_MODEL& model, REPORT_OUTPUT& output, PROGRESS_METER* progress);

} // namespace pe_kv_host
