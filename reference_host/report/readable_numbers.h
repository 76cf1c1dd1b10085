#pragma once

#include <string>

#include "reference_host/design/design_units.h"

namespace pe_kv_host {

// How the reports for people write numbers: to a number of significant
// digits, with the unit and, where it helps, an SI prefix (13.55 mW,
// 3.000 Gtr/s). The digits are rounded once, from the exact value.
class READABLE_NUMBERS
{
public:
    READABLE_NUMBERS(int digits, POWER_UNIT power_unit)
    noexcept : m_digits(digits), m_power_unit(power_unit)
    {}

    // A power in the design's unit: "13.55 mW"; "overflow" for one beyond
    // the range of a double.
    std::string power(double value) const;
    // The same with its sign, for a change: "+98.52 mW", "-1.000 W"; no
    // change in the prefix of `scale`, the power changed: "0 mW".
    std::string change(double value, double scale = 0.0) const;
    // A toggle rate, which the elements set in millions of transitions per
    // second: "312.5 Mtr/s".
    std::string toggle_rate(float rate) const;
    // A ratio: "1.129".
    std::string factor(double value) const;
    // `part` as a percentage of `whole`, to the digits: "55.30 %",
    // "0.01580 %", "100.0 %"; "-" where there is no whole to divide or a
    // figure is beyond the range of a double. Divided first, so that a part
    // near that range still has a share.
    std::string share(double part, double whole) const;

private:
    int m_digits;
    POWER_UNIT m_power_unit;
};

// `value` times 10^`exponent` in `unit`, to `digits` significant digits,
// with the SI prefix that leaves one to three digits before the point, and
// in exponent form beyond the prefixes from f to T. `sign`: a + before a
// positive value.
std::string si_text(double value, int exponent, int digits, const char* unit, bool sign = false);

} // namespace pe_kv_host
