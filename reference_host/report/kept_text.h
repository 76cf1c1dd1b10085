#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace pe_kv_host {

class LONG_TEXTS;

// A text of the design that a report model keeps past its block, such as a
// level's instance path: held in memory, or, when long, set aside in
// LONG_TEXTS's temporary file and read back where a report shows it. A copy
// shares what it refers to, so that a model's memory stays bounded however
// long its paths.
class KEPT_TEXT
{
public:
    KEPT_TEXT() = default;
    // Held in memory.
    KEPT_TEXT(std::string text) : m_held(std::move(text)), m_size(m_held.size()) {}
    KEPT_TEXT(const char* text) : KEPT_TEXT(std::string(text)) {}
    KEPT_TEXT(const KEPT_TEXT&) = default;
    KEPT_TEXT(KEPT_TEXT&&) noexcept = default;
    KEPT_TEXT& operator=(KEPT_TEXT&&) noexcept = default;
    // A copy takes the other's memory as it is: a text set aside leaves
    // none of a long one held here before.
    KEPT_TEXT& operator=(const KEPT_TEXT& other)
    {
        KEPT_TEXT copy(other);
        return *this = std::move(copy);
    }

    std::size_t size() const noexcept { return m_size; }
    bool empty() const noexcept { return m_size == 0; }
    // Whether the text is in memory, where text() costs no read.
    bool held() const noexcept { return m_file == nullptr; }
    // The whole text. Reading it back may throw std::system_error.
    std::string text() const;

    // Compares byte by byte, as std::string does, reading a text set aside a
    // piece at a time.
    int compare(const KEPT_TEXT& other) const;
    bool equals(std::string_view text) const;
    bool operator<(const KEPT_TEXT& other) const { return compare(other) < 0; }
    bool operator==(std::string_view text) const { return equals(text); }

private:
    friend class LONG_TEXTS;

    KEPT_TEXT(std::shared_ptr<const LONG_TEXTS> file, std::uint64_t offset, std::size_t size)
        : m_file(std::move(file)), m_offset(offset), m_size(size)
    {}

    // Up to `length` bytes from `from`, in `buffer` for a text set aside.
    std::string_view piece(std::size_t from, std::size_t length, std::string& buffer) const;

    std::string m_held;
    std::shared_ptr<const LONG_TEXTS> m_file;
    std::uint64_t m_offset = 0;
    std::size_t m_size = 0;
};

} // namespace pe_kv_host
