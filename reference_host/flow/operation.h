#pragma once

namespace pe_kv_host {

// The operations of the flow, in the order in which it runs them.
enum class OPERATION
{
    CONSTRUCT,
    ANNOTATE_POWER,
    ANNOTATE_TOGGLE_RATE,
    SCALE_DYNAMIC_POWER_AT_VID_MAX,
    GET_VEXO_INFO,
};

// "constructor", "annotate_power", ...
const char* operation_name(OPERATION operation) noexcept;

} // namespace pe_kv_host
