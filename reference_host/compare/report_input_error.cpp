#include "reference_host/compare/report_input_error.h"

#include "reference_host/design/design_error.h"

namespace pe_kv_host {

// The design's error already words a located fault, and escapes every echo.
REPORT_INPUT_ERROR::REPORT_INPUT_ERROR(const std::string& file, const JSON_ERROR& error)
    : std::runtime_error(DESIGN_ERROR(file, error).what())
{}

REPORT_INPUT_ERROR::REPORT_INPUT_ERROR(const std::string& file, const std::string& problem)
    : std::runtime_error(DESIGN_ERROR(file, problem).what())
{}

} // namespace pe_kv_host
