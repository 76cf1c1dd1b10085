#include "reference_host/report/report_format.h"

#include "reference_host/flow/progress_meter.h"
#include "reference_host/report/json_report.h"
#include "reference_host/report/text_report.h"

namespace pe_kv_host {

void write_report(const RUN_RESULT& result, REPORT_FORMAT format, std::FILE* stream,
                  PROGRESS_METER* progress)
{
    REPORT_OUTPUT output(stream);
    if (progress != nullptr) {
        progress->phase("writing the report, elements", result.m_elements.size());
    }
    switch (format) {
    case REPORT_FORMAT::TEXT:
        write_text_report(result, output, progress);
        break;
    case REPORT_FORMAT::JSON:
        write_json_report(result, output, progress);
        break;
    }
    output.flush();
}

} // namespace pe_kv_host
