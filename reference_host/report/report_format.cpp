#include "reference_host/report/report_format.h"

#include <array>

#include "reference_host/flow/progress_meter.h"
#include "reference_host/report/json_report.h"
#include "reference_host/report/text_report.h"

namespace pe_kv_host {

namespace {

struct FORMAT
{
    REPORT_FORMAT m_format;
    const char* m_name;
    void (*m_write)(const REPORT_MODEL& model, REPORT_OUTPUT& output, PROGRESS_METER* progress);
};

// In the order of REPORT_FORMAT, the default first.
constexpr std::array<FORMAT, 2> FORMATS = {{
    {REPORT_FORMAT::TEXT, "text", &write_text_report},
    {REPORT_FORMAT::JSON, "json", &write_json_report},
}};

const FORMAT& format_of(REPORT_FORMAT format) noexcept
{
    return FORMATS[static_cast<std::size_t>(format)];
}

} // namespace

std::optional<REPORT_FORMAT> report_format_from_name(std::string_view name) noexcept
{
    for (const FORMAT& format : FORMATS) {
        if (name == format.m_name) {
            return format.m_format;
        }
    }
    return std::nullopt;
}

std::vector<std::string> report_format_names()
{
    std::vector<std::string> names;
    for (const FORMAT& format : FORMATS) {
        names.emplace_back(format.m_name);
    }
    return names;
}

void write_report(const REPORT_MODEL& model, REPORT_FORMAT format, std::FILE* stream,
                  PROGRESS_METER* progress)
{
    REPORT_OUTPUT output(stream);
    if (progress != nullptr) {
        progress->phase("writing the report, elements", model.element_count());
    }
    format_of(format).m_write(model, output, progress);
    output.flush();
}

} // namespace pe_kv_host
