#pragma once

#include "reference_host/compare/compare_result.h"
#include "reference_host/report/report_output.h"

namespace pe_kv_host {

// The format version of the comparison's JSON, raised with any change of
// its members.
constexpr int COMPARE_JSON_FORMAT_VERSION = 1;

// The comparison for programs: every sum on both sides, the lists, the
// counts; numbers exact, in the old report's power unit.
void write_compare_json(const COMPARE_RESULT& result, REPORT_OUTPUT& output);

} // namespace pe_kv_host
