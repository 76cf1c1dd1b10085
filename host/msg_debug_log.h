#pragma once

#include <cstdarg>
#include <vector>

#include "host/host_export.h"

#include "host/msg_debug_message.h"

// Where msg_local_vdebug puts its messages: every message is recorded here,
// whatever its level, until taken or cleared; the selected level decides only
// what is also shown on standard error.
//
// The record belongs to the calling thread: messages(), take() and clear()
// see the messages made on it, so a thread that drives an element reads that
// element's messages right after each of its operations, whatever other
// threads do meanwhile; what a thread leaves untaken ends with it. The level
// is one for the whole process; it may be changed at any time, and a message
// made meanwhile on another thread sees the old level or the new one.
class HOST_API MSG_DEBUG_LOG
{
public:
    // Messages of `level` and below are shown on standard error; 0, the
    // default, shows none.
    static void set_level(int level) noexcept;
    static int level() noexcept;
    // Whether a message of `level` is shown at the selected level.
    static bool shows(MSG_D_LEVEL level) noexcept;

    // The calling thread's messages, valid until it changes them or ends.
    static const std::vector<MSG_DEBUG_MESSAGE>& messages() noexcept;
    // The calling thread's messages, oldest first; its record is empty
    // afterwards.
    static std::vector<MSG_DEBUG_MESSAGE> take();
    static void clear() noexcept;

private:
    friend bool msg_local_vdebug(const char*, MSG_D_LEVEL, const char*, va_list);
    static void record(MSG_DEBUG_MESSAGE message);
};
