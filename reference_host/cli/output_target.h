#pragma once

#include <string>

#include <sys/stat.h>

namespace pe_kv_host {

// What the path of --output names, once its symbolic links are followed:
// how the report must be written there so that nothing is destroyed. A part
// of REPORT_DESTINATION, which alone includes it.
struct OUTPUT_TARGET
{
    enum class KIND
    {
        // The standard output: `-`, or a path that reaches the standard
        // output's own file (/dev/stdout, /proc/self/fd/1, its terminal).
        STANDARD_OUTPUT,
        // Nothing is there yet: the report is put in place whole.
        NEW_FILE,
        // A regular file: replaced whole by the report.
        REPLACED_FILE,
        // Written as it stands and never replaced: a device, a FIFO, or a
        // file reached through a file descriptor's link in /proc (appended
        // to, as the descriptor's own writer would).
        DIRECT,
    };

    KIND m_kind = KIND::STANDARD_OUTPUT;
    // Where the report goes: the last link's target, or the /proc link
    // itself, through which the kernel reaches an open file.
    std::string m_path;
    // What is at m_path (followed), but for a new file: a replaced file's
    // mode and owner go to the report.
    struct stat m_status
    {};
};

// The target of `path`. A path that can hold no report (a folder, a socket,
// a loop of links) throws std::system_error naming it.
OUTPUT_TARGET find_output_target(const std::string& path);

} // namespace pe_kv_host
