#include "power/pe_kv/diagnostics/pe_kv_debug.h"

#include <cstdarg>

#include "host/msg_local_vdebug.h"
#include "power/pe_kv/diagnostics/pe_kv_module_tag.h"

bool pe_kv_debug(MSG_D_LEVEL level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    bool shown = false;
    try {
        shown = msg_local_vdebug(PE_KV_MODULE, level, format, args);
    } catch (...) {
        // Only to end the argument list on the way out: the exception is the
        // caller's.
        va_end(args);
        throw;
    }
    va_end(args);
    return shown;
}

bool pe_kv_debug_level2(const char* format, const char* text)
{
    // The format comes from the element classes' own constant texts.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    return pe_kv_debug(MSG_D_LEVEL_2, format, text);
#pragma GCC diagnostic pop
}
