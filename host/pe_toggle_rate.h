#pragma once

#include "host/grx_micro_tnodes_enum.h"

// One PE::set_toggle_rate call as the element recorded it.
struct PE_TOGGLE_RATE
{
    GRX_MICRO_TNODES_ENUM m_port;
    float m_rate;

    bool operator==(const PE_TOGGLE_RATE& other) const noexcept
    {
        return m_port == other.m_port && m_rate == other.m_rate;
    }
};
