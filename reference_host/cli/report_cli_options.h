#pragma once

#include "reference_host/report/report_options.h"

namespace CLI {
class App;
}

namespace pe_kv_host {

// The options that choose what the report shows (--top, --instance,
// --detail, --digits), kept separate from the rest of the command line.
void add_report_options(CLI::App& app, REPORT_OPTIONS& options);

} // namespace pe_kv_host
