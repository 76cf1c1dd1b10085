/*
 * Turns an error report into a thrown exception whose full text is built once, at construction, so
 * what() only returns a stored string.
 */
#include "host/msg_internal_error.h"

#include <utility>

#include "host/host_probe.h"

void MSG_INTERNAL_ERROR::report(const char* message, const char* module, const char* file, int line)
{
    // Entering first stops the thread's open trace; an armed injection can throw
    // HOST_INJECTED_FAULT here in place of the report.
    HOST_PROBE::enter(HOST_CALL::MSG_INTERNAL_ERROR_REPORT);
    throw MSG_INTERNAL_ERROR(message != nullptr ? message : "", module != nullptr ? module : "",
                             file != nullptr ? file : "", line);
}

MSG_INTERNAL_ERROR::MSG_INTERNAL_ERROR(std::string message, std::string module, std::string file,
                                       int line)
    : m_message(std::move(message)), m_module(std::move(module)), m_file(std::move(file)),
      m_line(line)
{
    m_what =
        m_module + ": " + m_file + ":" + std::to_string(m_line) + ": internal error: " + m_message;
}
