#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include <fmt/compile.h>
#include <fmt/format.h>

namespace pe_kv_host {

// The shortest texts of the numbers written last, found by their bits: a
// report repeats a few values (the toggle rates of a handful of clocks, the
// scaling factor of each rail) millions of times, and finding a number's
// shortest form costs many times what copying it does.
template <class NUMBER>
class RECENT_NUMBERS
{
    static_assert(std::is_floating_point_v<NUMBER>);

public:
    // The most that write() puts at `at`.
    static constexpr std::size_t MOST = 32;

    // Writes the shortest text of the finite `number` that reads back to it
    // at `at`, which has room for MOST bytes, and returns its end.
    char* write(char* at, NUMBER number)
    {
        BITS bits = 0;
        std::memcpy(&bits, &number, sizeof number);
        TEXT& text = m_texts[slot(bits)];
        if (text.m_length == 0 || text.m_bits != bits) {
            text.m_bits = bits;
            text.m_length = static_cast<std::uint8_t>(
                fmt::format_to(text.m_text.data(), FMT_COMPILE("{}"), number) - text.m_text.data());
        }
        // The whole room at once: cheaper than a copy of a length known late.
        std::memcpy(at, text.m_text.data(), MOST);
        return at + text.m_length;
    }

private:
    using BITS = std::conditional_t<sizeof(NUMBER) == 8, std::uint64_t, std::uint32_t>;
    static constexpr std::size_t SLOT_BITS = 6;

    struct TEXT
    {
        BITS m_bits = 0;
        // None yet while 0: every number's text has a character.
        std::uint8_t m_length = 0;
        std::array<char, MOST> m_text{};
    };

    static std::size_t slot(BITS bits) noexcept
    {
        // Fibonacci hashing: the high bits of the product mix all of the
        // number's, its low mantissa bits included.
        return static_cast<std::size_t>((std::uint64_t(bits) * 0x9E3779B97F4A7C15ULL) >>
                                        (64 - SLOT_BITS));
    }

    std::array<TEXT, std::size_t(1) << SLOT_BITS> m_texts{};
};

} // namespace pe_kv_host
