/*
 * Turns result values into names and works out the scaling factor of a power.
 */
#include "reference_host/run_result.h"

#include <cmath>

namespace pe_kv_host {

const char* operation_name(OPERATION operation) noexcept
{
    switch (operation) {
    case OPERATION::CONSTRUCT:
        return "constructor";
    case OPERATION::ANNOTATE_POWER:
        return "annotate_power";
    case OPERATION::ANNOTATE_TOGGLE_RATE:
        return "annotate_toggle_rate";
    case OPERATION::SCALE_DYNAMIC_POWER_AT_VID_MAX:
        return "scale_dynamic_power_at_vid_max";
    case OPERATION::GET_VEXO_INFO:
        return "get_vexo_info";
    }
    // Reached only by a value outside the enumerators.
    return "?";
}

std::optional<double> scaling_factor(const POWER_RESULT& power) noexcept
{
    if (!power.m_after || power.m_before == 0.0) {
        return std::nullopt;
    }
    const double factor = *power.m_after / power.m_before;
    // A tiny m_before can overflow the quotient: 1e300 / 1e-300 is infinite and gives no factor.
    if (!std::isfinite(factor)) {
        return std::nullopt;
    }
    return factor;
}

const char* ELEMENT_RESULT::status() const noexcept
{
    // An internal error outranks m_skipped when both are set.
    if (m_internal_error) {
        return "internal_error";
    }
    return m_skipped ? "skipped" : "ok";
}

} // namespace pe_kv_host
