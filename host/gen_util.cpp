/*
 * Converts between text and integers by working on an unsigned magnitude and handling the sign
 * apart, since the lowest signed value has no positive counterpart in its own type.
 */
#include "host/gen_util.h"

#include <cctype>
#include <climits>

#include "host/host_probe.h"
#include "host/msg_internal_error.h"

int gen_atoi(const std::string& text)
{
    HOST_PROBE::enter(HOST_CALL::GEN_ATOI);
    std::size_t position = 0;
    // The cast matters: std::isspace is undefined for a negative char.
    while (position < text.size() && std::isspace(static_cast<unsigned char>(text[position]))) {
        ++position;
    }
    bool negative = false;
    if (position < text.size() && (text[position] == '+' || text[position] == '-')) {
        negative = text[position] == '-';
        ++position;
    }
    // Past the magnitude of INT_MIN every further digit only clamps, so the
    // accumulator saturates there instead of overflowing.
    constexpr unsigned long long LIMIT = static_cast<unsigned long long>(INT_MAX) + 1;
    unsigned long long magnitude = 0;
    for (; position < text.size() && text[position] >= '0' && text[position] <= '9'; ++position) {
        if (magnitude <= LIMIT) {
            magnitude = magnitude * 10 + static_cast<unsigned>(text[position] - '0');
        }
    }
    if (negative) {
        // INT_MIN is returned directly because 2147483648 does not fit in an int to be negated;
        // "-2147483648" and "-99999999999" both end here.
        return magnitude >= LIMIT ? INT_MIN : -static_cast<int>(magnitude);
    }
    return magnitude > static_cast<unsigned long long>(INT_MAX) ? INT_MAX
                                                                : static_cast<int>(magnitude);
}

std::string gen_itoa(long long value, int base)
{
    HOST_PROBE::enter(HOST_CALL::GEN_ITOA);
    if (base < 2 || base > 36) {
        MSG_INTERNAL_ERROR::report("base >= 2 && base <= 36", "GEN", __FILE__, __LINE__);
    }
    static const char DIGITS[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    // Work on the magnitude as unsigned, so that LLONG_MIN has one too.
    unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                             : static_cast<unsigned long long>(value);
    // The longest result takes 65 characters: 64 binary digits and a sign.
    char buffer[66];
    char* end = buffer + sizeof buffer;
    char* begin = end;
    // Digits come out lowest first, so they fill the buffer backwards: -255 in base 16 stores f,
    // f, then the sign, giving "-ff". The body runs once even for 0, which yields "0".
    do {
        *--begin = DIGITS[magnitude % static_cast<unsigned>(base)];
        magnitude /= static_cast<unsigned>(base);
    } while (magnitude != 0);
    if (value < 0) {
        *--begin = '-';
    }
    return std::string(begin, end);
}
