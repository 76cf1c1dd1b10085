#pragma once

namespace pe_kv_host {

// The HTML report's style sheet and script, html_report.css and
// html_report.js, which the build writes into the program: the page holds
// them whole and opens offline.
extern const char* const HTML_REPORT_STYLE;
extern const char* const HTML_REPORT_SCRIPT;

} // namespace pe_kv_host
