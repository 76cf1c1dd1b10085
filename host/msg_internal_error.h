#pragma once

#include <exception>
#include <string>

#include "host/host_export.h"

// The engine's internal-error report. A report ends the operation that made
// it: report() does not return. The stand-in throws the report itself, so a
// caller that wants to go on (a test, the reference host with --keep-going)
// catches MSG_INTERNAL_ERROR and reads the four fields.
class HOST_API MSG_INTERNAL_ERROR : public std::exception
{
public:
    // `message`: what failed, for a failed check its condition as written.
    // `module`: the tag of the module that reports ("PE_KV"). `file` and
    // `line`: where, as the reporting module names its sources.
    [[noreturn]] static void report(const char* message, const char* module, const char* file,
                                    int line);

    MSG_INTERNAL_ERROR(std::string message, std::string module, std::string file, int line);

    const std::string& message() const noexcept { return m_message; }
    const std::string& module() const noexcept { return m_module; }
    const std::string& file() const noexcept { return m_file; }
    int line() const noexcept { return m_line; }
    // "<module>: <file>:<line>: internal error: <message>"
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    std::string m_message;
    std::string m_module;
    std::string m_file;
    int m_line;
    std::string m_what;
};
