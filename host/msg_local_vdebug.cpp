/*
 * Formats a debug message, shows it on standard error if the level allows, and records it for the
 * calling thread in either case.
 */
#include "host/msg_local_vdebug.h"

#include <cstdio>
#include <string>

#include "host/host_probe.h"
#include "host/msg_debug_log.h"

namespace {

std::string vformat_printf(const char* format, va_list args)
{
    // A va_list can be walked only once, so the measuring pass uses a copy and leaves args for the
    // writing pass.
    va_list measure;
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length < 0) {
        // The C library rejects the format (an invalid conversion): keep the
        // format itself, so the message is not lost.
        return format;
    }
    std::string text(static_cast<std::size_t>(length), '\0');
    // The extra byte is for the terminating zero, which lands on the string's own terminator.
    std::vsnprintf(text.data(), text.size() + 1, format, args);
    return text;
}

} // namespace

bool msg_local_vdebug(const char* module, MSG_D_LEVEL level, const char* format, va_list args)
{
    HOST_PROBE::enter(HOST_CALL::MSG_LOCAL_VDEBUG);
    MSG_DEBUG_MESSAGE message{module != nullptr ? module : "", level,
                              vformat_printf(format != nullptr ? format : "", args)};
    const bool shown = MSG_DEBUG_LOG::shows(level);
    if (shown) {
        // Printed before the record call below, which moves the message's strings away.
        std::fprintf(stderr, "%s: %s\n", message.m_module.c_str(), message.m_text.c_str());
    }
    MSG_DEBUG_LOG::record(std::move(message));
    return shown;
}
