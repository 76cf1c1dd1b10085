/*
 * Picks the writer for a comparison by the requested format and hands it the result and the
 * output. The digits go to the text and HTML writers alone, as JSON and CSV write exact numbers.
 */
#include "reference_host/compare/compare_format.h"

#include <stdexcept>

#include "reference_host/compare/compare_csv.h"
#include "reference_host/compare/compare_html.h"
#include "reference_host/compare/compare_json.h"
#include "reference_host/compare/compare_text.h"

namespace pe_kv_host {

void write_comparison(const COMPARE_RESULT& result, REPORT_FORMAT format, REPORT_OUTPUT& output,
                      int digits)
{
    switch (format) {
    case REPORT_FORMAT::TEXT:
        write_compare_text(result, output, digits);
        return;
    case REPORT_FORMAT::JSON:
        write_compare_json(result, output);
        return;
    case REPORT_FORMAT::CSV:
        write_compare_csv(result, output);
        return;
    case REPORT_FORMAT::HTML:
        write_compare_html(result, output, digits);
        return;
    case REPORT_FORMAT::SUMMARY:
        // The command line offers no summary of a comparison.
        break;
    }
    // Reached by SUMMARY and by a value outside the enumeration, before anything has been written
    // to the output.
    throw std::logic_error("a comparison in a format that has none");
}

} // namespace pe_kv_host
