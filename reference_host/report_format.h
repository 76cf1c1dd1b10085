#pragma once

#include <cstdio>

#include "reference_host/run_result.h"

namespace pe_kv_host {

// The version of the JSON report's format.
constexpr int REPORT_FORMAT_VERSION = 1;

enum class REPORT_FORMAT
{
    TEXT,
    JSON,
};

// Writes the report of `result` to `stream` in `format`. A failed write
// throws std::system_error.
void write_report(const RUN_RESULT& result, REPORT_FORMAT format, std::FILE* stream);

} // namespace pe_kv_host
