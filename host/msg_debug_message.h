#pragma once

#include <string>

#include "host/msg_d_level.h"

// One debug message as msg_local_vdebug recorded it.
struct MSG_DEBUG_MESSAGE
{
    std::string m_module;
    MSG_D_LEVEL m_level;
    std::string m_text;

    bool operator==(const MSG_DEBUG_MESSAGE& other) const
    {
        return m_module == other.m_module && m_level == other.m_level && m_text == other.m_text;
    }
};
