/*
 * Turns powers, changes, rates, ratios and percentages into short text for people to read. Powers
 * and toggle rates go through si_text(), which rounds a value once, into exponent form, and then
 * works on those characters alone: it picks the prefix and places the point without rounding
 * again. Ratios and percentages carry no prefix and are formatted directly.
 */
#include "reference_host/report/readable_numbers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <fmt/compile.h>
#include <fmt/format.h>

namespace pe_kv_host {

namespace {

// PREFIXES has one entry for each step of three from LOWEST_PREFIX to HIGHEST_PREFIX, ten in all,
// so the bounds and the table must change together.
constexpr int LOWEST_PREFIX = -15;
constexpr int HIGHEST_PREFIX = 12;
constexpr const char* PREFIXES[] = {"f", "p", "n", "u", "m", "", "k", "M", "G", "T"};

int floor_to_three(int exponent) noexcept
{
    // Integer division rounds toward zero, so the negative side is rounded up in size first: -1
    // gives -3, -3 stays -3 and -4 gives -6.
    return exponent >= 0 ? exponent / 3 * 3 : -((-exponent + 2) / 3 * 3);
}

} // namespace

std::string si_text(double value, int exponent, int digits, const char* unit, bool sign)
{
    if (!std::isfinite(value)) {
        return "overflow";
    }
    if (value == 0.0) {
        return fmt::format(FMT_COMPILE("0 {}"), unit);
    }
    // The rounded digits, and the power of ten of the first, from the
    // exponent form: "9.895e-01".
    const std::string scientific =
        fmt::format(FMT_COMPILE("{:.{}e}"), std::fabs(value), digits - 1);
    const std::size_t e_at = scientific.find('e');
    std::string mantissa = scientific.substr(0, 1);
    if (e_at > 2) {
        mantissa += scientific.substr(2, e_at - 2);
    }
    // The exponent is read after rounding, so a carry moves the prefix too: 999.96 W to four
    // digits is "1.000e+03" and comes out as 1.000 kW.
    const int power = std::atoi(scientific.c_str() + e_at + 1) + exponent;
    const char* const sign_text = value < 0.0 ? "-" : (sign ? "+" : "");
    const int prefix = floor_to_three(power);
    if (prefix < LOWEST_PREFIX || prefix > HIGHEST_PREFIX) {
        return fmt::format(FMT_COMPILE("{}{}{}{}e{} {}"), sign_text, mantissa.substr(0, 1),
                           mantissa.size() > 1 ? "." : "", mantissa.substr(1), power, unit);
    }
    // 9.895e-01 W has power -1 and prefix -3, so three of its digits stand before the point: 989.5
    // mW. Too few digits are padded with zeros: 0.5 W to one digit becomes 500 mW.
    const auto whole_digits = static_cast<std::size_t>(power - prefix + 1);
    if (mantissa.size() < whole_digits) {
        mantissa.append(whole_digits - mantissa.size(), '0');
    }
    const std::string fraction = mantissa.substr(whole_digits);
    return fmt::format(FMT_COMPILE("{}{}{}{} {}{}"), sign_text, mantissa.substr(0, whole_digits),
                       fraction.empty() ? "" : ".", fraction,
                       PREFIXES[(prefix - LOWEST_PREFIX) / 3], unit);
}

std::string READABLE_NUMBERS::power(double value) const
{
    return si_text(value, unit_exponent(m_power_unit), m_digits, "W");
}

std::string READABLE_NUMBERS::change(double value, double scale) const
{
    if (value == 0.0 && scale != 0.0 && std::isfinite(scale)) {
        // The prefix that the scale takes: "0 mW" beside "+98.52 mW".
        const std::string scaled = si_text(scale, unit_exponent(m_power_unit), 1, "W");
        const std::size_t unit_at = scaled.rfind(' ');
        return "0" + scaled.substr(unit_at);
    }
    return si_text(value, unit_exponent(m_power_unit), m_digits, "W", true);
}

std::string READABLE_NUMBERS::toggle_rate(float rate) const
{
    return si_text(rate, 6, m_digits, "tr/s");
}

std::string READABLE_NUMBERS::factor(double value) const
{
    if (!std::isfinite(value)) {
        return "-";
    }
    return fmt::format(FMT_COMPILE("{:.{}g}"), value, m_digits);
}

std::string READABLE_NUMBERS::share(double part, double whole) const
{
    if (whole == 0.0 || !std::isfinite(whole) || !std::isfinite(part)) {
        return "-";
    }
    const double percent = 100.0 * (part / whole);
    if (!std::isfinite(percent)) {
        return "-";
    }
    // As many places after the point as leave the digits asked for, or the
    // exponent form for a share too small for places to show.
    const double size = std::fabs(percent);
    std::string text;
    if (size != 0.0 && size < 1e-3) {
        text = fmt::format(FMT_COMPILE("{:.{}g}"), percent, m_digits);
    } else {
        const int whole_digits =
            size < 1.0 ? 1 : static_cast<int>(std::floor(std::log10(size))) + 1;
        const int leading_zeros =
            size != 0.0 && size < 1.0 ? -static_cast<int>(std::floor(std::log10(size))) - 1 : 0;
        // With four digits, 55.3 has two whole digits and gets two places; 0.0158 has one zero
        // after the point and gets 4 + 1, which shows 0.01580.
        const int places =
            std::max(0, m_digits - (size < 1.0 && size != 0.0 ? 0 : whole_digits)) + leading_zeros;
        text = fmt::format(FMT_COMPILE("{:.{}f}"), percent, places);
    }
    return text + " %";
}

} // namespace pe_kv_host
