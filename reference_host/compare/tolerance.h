#pragma once

#include <cmath>
#include <optional>

namespace pe_kv_host {

// How far a power may move and still be no difference: a change within
// every tolerance given is none. A tolerance not given does not constrain;
// with none given, every change counts.
struct TOLERANCE
{
    // In the power unit of the comparison.
    std::optional<double> m_abs;
    // A fraction of the old value's magnitude.
    std::optional<double> m_rel;

    bool differs(double old_value, double new_value) const noexcept
    {
        if (old_value == new_value) {
            return false;
        }
        const double change = std::fabs(new_value - old_value);
        if (!m_abs && !m_rel) {
            return true;
        }
        const bool within_abs = !m_abs || change <= *m_abs;
        const bool within_rel = !m_rel || change <= *m_rel * std::fabs(old_value);
        return !(within_abs && within_rel);
    }
    // A value known on one side only is always a difference.
    bool differs(const std::optional<double>& old_value,
                 const std::optional<double>& new_value) const noexcept
    {
        if (old_value && new_value) {
            return differs(*old_value, *new_value);
        }
        return old_value.has_value() != new_value.has_value();
    }
};

} // namespace pe_kv_host
