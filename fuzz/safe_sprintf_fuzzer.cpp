// safe_sprintf with a format text and argument values from the input. The
// result must be what the formatter makes of them when they fit, and the
// description of the mismatch, line by line, when they do not, and never an
// exception.
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>

#include <fmt/format.h>
#include <fmt/printf.h>

#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_input.h"
#include "power/pe_kv/diagnostics/safe_sprintf.h"

namespace {

constexpr std::size_t TEXT_LIMIT = 256;

// Widths and precisions are numbers in the format or int arguments: keep them
// small, so that a run measures the formatting rather than the memory.
bool has_long_number(const std::string& format)
{
    int digits = 0;
    for (const char c : format) {
        digits = std::isdigit(static_cast<unsigned char>(c)) != 0 ? digits + 1 : 0;
        if (digits > 3) {
            return true;
        }
    }
    return false;
}

// What safe_sprintf must give: the formatter's own text, or the description
// built from the formatter's {} presentation of each argument.
template <class... ARGS>
std::string expected_text(const std::string& format, const ARGS&... args)
{
    try {
        return fmt::sprintf(format, args...);
    } catch (const fmt::format_error&) {
    }
    std::string text = "ERROR: args not compatible with format string\nformat: " + format + "\n";
    int index = 0;
    [[maybe_unused]] const auto describe = [&](const auto& arg) {
        text += "arg[" + std::to_string(index++) + "]: " + fmt::format("{}", arg) + "\n";
    };
    (describe(args), ...);
    return text;
}

template <class... ARGS>
void check(const std::string& format, const ARGS&... args)
{
    const std::string result = safe_sprintf(format.c_str(), args...);
    // The fallback's "(unprintable)" is never the result unless the format
    // itself says so: the expected text covers both.
    const std::string expected = expected_text(format, args...);
    fuzz_check(result == expected, "safe_sprintf differs from the formatter",
               "format: " + format + "\nresult:   " + result + "\nexpected: " + expected);
}

int small_int(FUZZ_INPUT& input)
{
    return static_cast<int>(static_cast<std::int16_t>(input.number(2))) % 1000;
}

double any_double(FUZZ_INPUT& input)
{
    const std::uint64_t bits = input.number(8);
    double value = 0.0;
    static_assert(sizeof(value) == sizeof(bits));
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FUZZ_INPUT input(data, size);
    const std::size_t signature = input.choice(8);
    const std::string format = input.text(TEXT_LIMIT);
    if (has_long_number(format)) {
        return 0;
    }
    switch (signature) {
    case 0:
        check(format);
        break;
    case 1: {
        // The library's own use: one text argument.
        const std::string text = input.text(TEXT_LIMIT);
        check(format, text.c_str());
        break;
    }
    case 2:
        check(format, small_int(input));
        break;
    case 3:
        check(format, any_double(input));
        break;
    case 4: {
        const std::string first = input.text(TEXT_LIMIT);
        const std::string second = input.text(TEXT_LIMIT);
        check(format, first.c_str(), second.c_str());
        break;
    }
    case 5: {
        const std::string text = input.text(TEXT_LIMIT);
        check(format, text.c_str(), small_int(input));
        break;
    }
    case 6: {
        const int number = small_int(input);
        const double real = any_double(input);
        const std::string text = input.text(TEXT_LIMIT);
        check(format, number, real, text.c_str());
        break;
    }
    default: {
        const char character = static_cast<char>(input.byte());
        const long long wide = static_cast<long long>(input.number(8));
        check(format, character, wide);
        break;
    }
    }
    return 0;
}
