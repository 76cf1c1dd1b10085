#pragma once

#include <stdexcept>
#include <string>

namespace pe_kv_host {

class JSON_ERROR;

// A report that a comparison cannot read: which file, where in it, and what
// is wrong, located as a design's errors are ("FILE:LINE: POINTER: PROBLEM",
// every echo readable).
class REPORT_INPUT_ERROR : public std::runtime_error
{
public:
    REPORT_INPUT_ERROR(const std::string& file, const JSON_ERROR& error);
    // A problem with the file itself, or with the report as a whole.
    REPORT_INPUT_ERROR(const std::string& file, const std::string& problem);
};

} // namespace pe_kv_host
