#pragma once

#include <cstdio>

#include "reference_host/flow/run_result.h"

namespace pe_kv_host {

// The version of the JSON report's format.
constexpr int REPORT_FORMAT_VERSION = 1;

enum class REPORT_FORMAT
{
    TEXT,
    JSON,
};

class PROGRESS_METER;

// Writes the report of `result` to `stream` in `format`, a step of
// `progress` per element. A failed write throws std::system_error.
void write_report(const RUN_RESULT& result, REPORT_FORMAT format, std::FILE* stream,
                  PROGRESS_METER* progress = nullptr);

} // namespace pe_kv_host
