#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "reference_host/report/report_model.h"
#include "reference_host/report/report_options.h"
#include "reference_host/report/report_output.h"
#include "reference_host/report/report_writer.h"

namespace pe_kv_host {

// The formats of the report; report_format.cpp names each and says which
// writer lays it out.
enum class REPORT_FORMAT
{
    TEXT,
    JSON,
    CSV,
    HTML,
    SUMMARY,
};

// The format that the command line names "text", "json", ...
std::optional<REPORT_FORMAT> report_format_from_name(std::string_view name) noexcept;
// Every format's name, the default first.
std::vector<std::string> report_format_names();

// The writer of `format`, writing to `output` the numbers of a design in
// `units`.
std::unique_ptr<REPORT_WRITER> make_report_writer(REPORT_FORMAT format, REPORT_OUTPUT& output,
                                                  const REPORT_OPTIONS& options,
                                                  const DESIGN_UNITS& units);

// How many of the highest elements a report in `format` lists one by one:
// the model need keep no more (REPORT_BUILDER's `listed`).
std::size_t listed_elements(REPORT_FORMAT format, const REPORT_OPTIONS& options);

class PROGRESS_METER;

// Writes the report of `model` to `stream` in `format`, a step of `progress`
// per element. A failed write throws std::system_error.
void write_report(const REPORT_MODEL& model, REPORT_FORMAT format, std::FILE* stream,
                  PROGRESS_METER* progress = nullptr, const REPORT_OPTIONS& options = {});
// The same into `output`, which it leaves unflushed.
void write_report(const REPORT_MODEL& model, REPORT_FORMAT format, REPORT_OUTPUT& output,
                  PROGRESS_METER* progress = nullptr, const REPORT_OPTIONS& options = {});

} // namespace pe_kv_host
