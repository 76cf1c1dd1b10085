#include "host/msg_debug_log.h"

#include <utility>

namespace {

struct LOG_STATE
{
    int m_level = 0;
    std::vector<MSG_DEBUG_MESSAGE> m_messages;
};

LOG_STATE& log_state() noexcept
{
    static LOG_STATE s_state;
    return s_state;
}

} // namespace

void MSG_DEBUG_LOG::set_level(int level) noexcept
{
    log_state().m_level = level;
}

int MSG_DEBUG_LOG::level() noexcept
{
    return log_state().m_level;
}

bool MSG_DEBUG_LOG::shows(MSG_D_LEVEL level) noexcept
{
    return static_cast<int>(level) <= log_state().m_level;
}

const std::vector<MSG_DEBUG_MESSAGE>& MSG_DEBUG_LOG::messages() noexcept
{
    return log_state().m_messages;
}

std::vector<MSG_DEBUG_MESSAGE> MSG_DEBUG_LOG::take()
{
    std::vector<MSG_DEBUG_MESSAGE> taken;
    taken.swap(log_state().m_messages);
    return taken;
}

void MSG_DEBUG_LOG::clear() noexcept
{
    log_state().m_messages.clear();
}

void MSG_DEBUG_LOG::record(MSG_DEBUG_MESSAGE message)
{
    log_state().m_messages.push_back(std::move(message));
}
