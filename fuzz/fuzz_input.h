// Reads the bytes of one fuzz input as the values a target needs. Reading
// past the end yields zeros and empty texts, so that every input, however
// short, describes a complete case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class FUZZ_INPUT
{
public:
    FUZZ_INPUT(const std::uint8_t* data, std::size_t size)
    noexcept : m_data(data), m_size(size), m_position(0)
    {}

    bool exhausted() const noexcept { return m_position >= m_size; }

    std::uint8_t byte() noexcept { return exhausted() ? 0 : m_data[m_position++]; }

    // A value from 0 to `count` - 1.
    std::size_t choice(std::size_t count) noexcept { return count == 0 ? 0 : byte() % count; }

    // `bytes` bytes, little-endian, as an unsigned value.
    std::uint64_t number(int bytes) noexcept
    {
        std::uint64_t value = 0;
        for (int i = 0; i < bytes; ++i) {
            value |= static_cast<std::uint64_t>(byte()) << (8 * i);
        }
        return value;
    }

    // The bytes up to the next NUL, which is consumed, or to the end; at most
    // `limit` of them are kept.
    std::string text(std::size_t limit)
    {
        std::string result;
        while (!exhausted()) {
            const char c = static_cast<char>(m_data[m_position++]);
            if (c == '\0') {
                break;
            }
            if (result.size() < limit) {
                result += c;
            }
        }
        return result;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_position;
};
