#pragma once

#include <cstdio>
#include <iterator>
#include <string_view>
#include <utility>

#include <fmt/format.h>

namespace pe_kv_host {

// Where a report goes: text gathered in a buffer and written to the stream
// in large pieces, so that a report of a million elements costs little more
// than formatting it. A failed write throws std::system_error.
class REPORT_OUTPUT
{
public:
    explicit REPORT_OUTPUT(std::FILE* stream) : m_stream(stream) {}
    REPORT_OUTPUT(const REPORT_OUTPUT&) = delete;
    REPORT_OUTPUT& operator=(const REPORT_OUTPUT&) = delete;

    template <class... ARGUMENTS>
    void print(fmt::format_string<ARGUMENTS...> format, ARGUMENTS&&... arguments)
    {
        fmt::format_to(std::back_inserter(m_buffer), format, std::forward<ARGUMENTS>(arguments)...);
        flush_if_full();
    }

    void write(std::string_view text)
    {
        m_buffer.append(text.data(), text.data() + text.size());
        flush_if_full();
    }

    void put(char c) { m_buffer.push_back(c); }

    fmt::memory_buffer& buffer() noexcept { return m_buffer; }

    // Writes the buffer out once it has grown large: for those who append
    // to buffer() directly.
    void flush_if_full()
    {
        if (m_buffer.size() >= FLUSH_SIZE) {
            write_buffer();
        }
    }

    // Writes out everything buffered and flushes the stream.
    void flush();

private:
    static constexpr std::size_t FLUSH_SIZE = std::size_t(1) << 20;

    void write_buffer();

    std::FILE* m_stream;
    fmt::memory_buffer m_buffer;
};

} // namespace pe_kv_host
