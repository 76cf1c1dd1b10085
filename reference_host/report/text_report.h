#pragma once

#include "reference_host/report/report_model.h"
#include "reference_host/report/report_output.h"

namespace pe_kv_host {

class PROGRESS_METER;

// The report as a readable text, element by element, then the totals per
// rail. A step of `progress` per element.
void write_text_report(const REPORT_MODEL& model, REPORT_OUTPUT& output, PROGRESS_METER* progress);

} // namespace pe_kv_host
