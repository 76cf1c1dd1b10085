#pragma once

#include <optional>
#include <string>

#include "reference_host/design/voltage_what_if.h"
#include "reference_host/report/report_format.h"
#include "reference_host/report/report_options.h"

namespace pe_kv_host {

// The most chunks of a design that --jobs runs at once.
constexpr int MAX_JOBS = 1024;

// What the command line asks of pe-kv-host.
struct CLI_OPTIONS
{
    std::string m_design;
    REPORT_FORMAT m_format = REPORT_FORMAT::TEXT;
    std::optional<std::string> m_output;
    bool m_keep_going = false;
    int m_debug_level = 0;
    bool m_timings = false;
    // The chunks of the design run at once; 0: one for each processor that
    // the program may run on.
    int m_jobs = 0;
    // The design errors shown before the count of the rest; 0: all.
    int m_max_errors = 20;
    REPORT_OPTIONS m_report;
    // The voltages to run with in place of the design's.
    VOLTAGE_OVERRIDES m_overrides;
};

// The options of the command line, or none when the run ends here (--help,
// --version, or a bad command line, with its message printed): `status` is
// then its EXIT_STATUS.
std::optional<CLI_OPTIONS> parse_command_line(int argc, char** argv, int& status);

} // namespace pe_kv_host
