#pragma once

#include <vector>

#include <cstdarg>
#include "host/host_export.h"

#include "host/msg_debug_message.h"

// Where msg_local_vdebug puts its messages: every message is recorded here,
// whatever its level, until taken or cleared; the selected level decides only
// what is also shown on standard error. Process-wide, for one thread.
class HOST_API MSG_DEBUG_LOG
{
public:
    // Messages of `level` and below are shown on standard error; 0, the
    // default, shows none.
    static void set_level(int level) noexcept;
    static int level() noexcept;
    // Whether a message of `level` is shown at the selected level.
    static bool shows(MSG_D_LEVEL level) noexcept;

    static const std::vector<MSG_DEBUG_MESSAGE>& messages() noexcept;
    // The recorded messages, oldest first; the log is empty afterwards.
    static std::vector<MSG_DEBUG_MESSAGE> take();
    static void clear() noexcept;

private:
    friend bool msg_local_vdebug(const char*, MSG_D_LEVEL, const char*, va_list);
    static void record(MSG_DEBUG_MESSAGE message);
};
