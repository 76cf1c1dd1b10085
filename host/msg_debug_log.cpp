#include "host/msg_debug_log.h"

#include <atomic>
#include <utility>

namespace {

// Set once by a program's options and read by every thread.
std::atomic<int> s_level{0};

// Each thread keeps the messages of the elements that it drives.
std::vector<MSG_DEBUG_MESSAGE>& thread_messages() noexcept
{
    thread_local std::vector<MSG_DEBUG_MESSAGE> t_messages;
    return t_messages;
}

} // namespace

void MSG_DEBUG_LOG::set_level(int level) noexcept
{
    s_level.store(level, std::memory_order_relaxed);
}

int MSG_DEBUG_LOG::level() noexcept
{
    return s_level.load(std::memory_order_relaxed);
}

bool MSG_DEBUG_LOG::shows(MSG_D_LEVEL level) noexcept
{
    return static_cast<int>(level) <= MSG_DEBUG_LOG::level();
}

const std::vector<MSG_DEBUG_MESSAGE>& MSG_DEBUG_LOG::messages() noexcept
{
    return thread_messages();
}

std::vector<MSG_DEBUG_MESSAGE> MSG_DEBUG_LOG::take()
{
    std::vector<MSG_DEBUG_MESSAGE> taken;
    taken.swap(thread_messages());
    return taken;
}

void MSG_DEBUG_LOG::clear() noexcept
{
    thread_messages().clear();
}

void MSG_DEBUG_LOG::record(MSG_DEBUG_MESSAGE message)
{
    thread_messages().push_back(std::move(message));
}
