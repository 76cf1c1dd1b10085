/*
 * Puts an element's kind text into a one-%s message, sent either as a debug message or as an
 * internal error.
 */
#include "power/pe_kv/pe_kv_element_support.h"

#include <string>

#include "host/msg_internal_error.h"
#include "host/pe_base.h"
#include "power/pe_kv/diagnostics/pe_kv_debug.h"
#include "power/pe_kv/diagnostics/pe_kv_module_tag.h"
#include "power/pe_kv/diagnostics/safe_sprintf.h"

void pe_kv_debug_kind(const PE_BASE& element, const char* format)
{
    const std::string type_str = element.get_type_str();
    pe_kv_debug_level2(format, type_str.c_str());
}

void pe_kv_fail_kind(const PE_BASE& element, const char* format, const char* file, int line)
{
    const std::string type_str = element.get_type_str();
    // A format that does not fit yields a description instead of an exception, so the report is
    // still made.
    const std::string message = safe_sprintf(format, type_str.c_str());
    MSG_INTERNAL_ERROR::report(message.c_str(), PE_KV_MODULE, file, line);
}
