/*
 * Gives the names and derived figures of element records: the text for a status or state, the
 * scaling factor of a power and the reason for that factor. factor_reason() builds on
 * POWER_RECORD::factor(), and factor_reason_name() turns its answer into text.
 */
#include "reference_host/flow/element_record.h"

#include <cmath>

namespace pe_kv_host {

const char* status_name(ELEMENT_STATUS status) noexcept
{
    switch (status) {
    case ELEMENT_STATUS::OK:
        return "ok";
    case ELEMENT_STATUS::INTERNAL_ERROR:
        return "internal_error";
    case ELEMENT_STATUS::SKIPPED:
        return "skipped";
    }
    return "?";
}

const char* power_state_name(POWER_STATE state) noexcept
{
    switch (state) {
    case POWER_STATE::NOT_SCALED:
        return "not_scaled";
    case POWER_STATE::SCALED:
        return "scaled";
    case POWER_STATE::OVERFLOW:
        return "overflow";
    }
    return "?";
}

const std::string& TOGGLE_RATE_RECORD::frequency() const noexcept
{
    // The method returns a reference, so the text for a missing frequency has to outlive the call,
    // as a static does.
    static const std::string NONE;
    return m_frequency ? *m_frequency : NONE;
}

IPPWRMOD_CALLS::IPPWRMOD_CALLS(const std::vector<bool>& calls)
{
    if (calls.size() > IN_PLACE) {
        m_more = std::make_unique<std::vector<bool>>(calls);
        return;
    }
    m_count = static_cast<std::uint32_t>(calls.size());
    for (std::size_t call = 0; call < calls.size(); ++call) {
        // Call n goes to bit n: {true, false, true} sets bits 0 and 2, 1 + 4 = 5. A list longer
        // than IN_PLACE is kept whole in m_more instead.
        m_bits |= static_cast<std::uint32_t>(calls[call]) << call;
    }
}

std::optional<double> POWER_RECORD::factor() const noexcept
{
    if (m_state != POWER_STATE::SCALED || m_before == 0.0) {
        return std::nullopt;
    }
    // 2.0 before and 1.5 after give 0.75. A tiny m_before can still take the quotient to infinity,
    // which counts as no factor.
    const double quotient = m_after / m_before;
    if (!std::isfinite(quotient)) {
        return std::nullopt;
    }
    return quotient;
}

FACTOR_REASON factor_reason(const POWER_RECORD& power) noexcept
{
    const std::optional<double> factor = power.factor();
    if (power.m_state != POWER_STATE::SCALED) {
        return FACTOR_REASON::NONE;
    }
    // A missing factor, or one of exactly 1.0, goes on to the tests below, which look for why
    // nothing changed.
    if (factor && *factor != 1.0) {
        return FACTOR_REASON::SCALED;
    }
    if (!power.m_vid_bin) {
        return FACTOR_REASON::NOT_VID_BINNED;
    }
    if (power.m_supplied && power.m_vid_max == power.m_nominal) {
        return FACTOR_REASON::VID_MAX_AT_NOMINAL;
    }
    // A power of zero stays zero whatever the scaling: nothing to say.
    return factor ? FACTOR_REASON::RAIL_NOT_SCALED : FACTOR_REASON::NONE;
}

const char* factor_reason_name(FACTOR_REASON reason) noexcept
{
    switch (reason) {
    case FACTOR_REASON::NONE:
        break;
    case FACTOR_REASON::SCALED:
        return "scaled";
    case FACTOR_REASON::NOT_VID_BINNED:
        return "not_vid_binned";
    case FACTOR_REASON::VID_MAX_AT_NOMINAL:
        return "vid_max_at_nominal";
    case FACTOR_REASON::RAIL_NOT_SCALED:
        return "rail_not_scaled";
    }
    // NONE has no name: the caller gets a null pointer and must test for it before using the
    // result as text.
    return nullptr;
}

} // namespace pe_kv_host
