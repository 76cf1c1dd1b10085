#pragma once

#include <string>

// What an element's get_vexo_info works out from its instance path, worked
// out in advance for the floor, which makes the same host calls with it.
struct PE_KV_FLOOR_VEXO_INPUT
{
    // VOSKA3: the id texts of the last two path segments, the channel
    // location they number, and its two-digit text.
    std::string m_pair_id_str;
    std::string m_channel_id_str;
    long long m_ch_location = 0;
    std::string m_ch_location_str;
    // DUV: the path's last character.
    std::string m_port_id_str;
};
