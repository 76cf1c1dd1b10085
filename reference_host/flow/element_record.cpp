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
        m_bits |= static_cast<std::uint32_t>(calls[call]) << call;
    }
}

std::optional<double> POWER_RECORD::factor() const noexcept
{
    if (m_state != POWER_STATE::SCALED || m_before == 0.0) {
        return std::nullopt;
    }
    const double quotient = m_after / m_before;
    if (!std::isfinite(quotient)) {
        return std::nullopt;
    }
    return quotient;
}

} // namespace pe_kv_host
