#pragma once

#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/compile.h>
#include <fmt/format.h>

namespace pe_kv_host {

// Where a report goes: text gathered in a buffer and written to the stream
// in large pieces, so that a report of a million elements costs little more
// than formatting it. Writers either append or reserve room, write into it
// and commit what they wrote. A failed write throws std::system_error.
//
// An output without a stream keeps its text in memory (text()); one that
// spills keeps it in memory up to a bound, then moves it into an unnamed
// temporary file and writes on there, so that a text of any size takes
// bounded memory.
class REPORT_OUTPUT
{
public:
    struct SPILL
    {
        std::size_t m_memory_limit = 0;
    };

    // `failure` starts the message of a failed write: what the stream is.
    explicit REPORT_OUTPUT(std::FILE* stream, std::string failure = "cannot write the report");
    REPORT_OUTPUT();
    explicit REPORT_OUTPUT(SPILL spill);
    REPORT_OUTPUT(const REPORT_OUTPUT&) = delete;
    REPORT_OUTPUT& operator=(const REPORT_OUTPUT&) = delete;

    // Formats straight into the buffer; a text longer than the room left
    // there is formatted again on its own and written as write() writes it,
    // so that a long text never makes an output that spills hold more.
    template <class... ARGUMENTS>
    void print(fmt::format_string<ARGUMENTS...> format, ARGUMENTS&&... arguments)
    {
        const auto values = fmt::make_format_args(arguments...);
        char* const at = reserve(PRINT_ROOM);
        const std::size_t room = m_capacity - m_size;
        const auto written = fmt::vformat_to_n(at, room, format, values);
        if (written.size <= room) {
            commit(at + written.size);
            flush_if_full();
            return;
        }
        fmt::memory_buffer text;
        fmt::vformat_to(std::back_inserter(text), format, values);
        write(std::string_view(text.data(), text.size()));
    }

    // Writes `arguments` in `format`, a format that FMT_COMPILE made, straight
    // into the buffer: no more than `most` bytes.
    template <class FORMAT, class... ARGUMENTS>
    void print_compiled(std::size_t most, const FORMAT& format, const ARGUMENTS&... arguments)
    {
        char* at = reserve(most);
        commit(fmt::format_to(at, format, arguments...));
    }

    // Writes `arguments` in `format`, a format that FMT_COMPILE made, of any
    // length.
    template <class FORMAT, class... ARGUMENTS>
    void print_compiled_text(const FORMAT& format, const ARGUMENTS&... arguments)
    {
        fmt::memory_buffer text;
        fmt::format_to(std::back_inserter(text), format, arguments...);
        write(std::string_view(text.data(), text.size()));
    }

    void write(std::string_view text)
    {
        if (text.size() >= WRITE_THROUGH && m_stream == nullptr && must_spill(text.size())) {
            spill();
        }
        if (text.size() >= WRITE_THROUGH && m_stream != nullptr) {
            write_through(text);
            return;
        }
        char* at = reserve(text.size());
        std::memcpy(at, text.data(), text.size());
        commit(at + text.size());
        flush_if_full();
    }

    void put(char c)
    {
        char* at = reserve(1);
        *at = c;
        commit(at + 1);
    }

    // Room for `size` more bytes, at the end of what is buffered.
    char* reserve(std::size_t size)
    {
        if (m_size + size > m_capacity) {
            grow(size);
        }
        return m_data.get() + m_size;
    }
    // Takes the bytes written into reserved room, up to `end`.
    void commit(char* end) noexcept { m_size = static_cast<std::size_t>(end - m_data.get()); }

    // Writes the buffer out once it has grown large.
    void flush_if_full()
    {
        if (m_size >= FLUSH_SIZE && m_stream != nullptr) {
            write_buffer();
        }
    }

    // Writes out everything buffered and flushes the stream.
    void flush();
    // Forgets what was written, as a new output without a stream starts, its
    // temporary file gone if it spilled; the memory that it grew to stays
    // for the next text, unless it is more than `kept`.
    void start_again(std::size_t kept);

    // The text of an output without a stream that has not spilled.
    std::string_view text() const noexcept { return std::string_view(m_data.get(), m_size); }
    // The bytes written so far.
    std::size_t size() const noexcept { return m_written + m_size; }
    // Writes the bytes from `begin` to `end` of what was written here to
    // `output`: from memory, or read back from the file of an output that
    // spilled or writes to a file.
    void copy_to(REPORT_OUTPUT& output, std::size_t begin, std::size_t end);

private:
    static constexpr std::size_t FLUSH_SIZE = std::size_t(1) << 20;
    // A text this large goes to the stream as it is, not through the buffer.
    static constexpr std::size_t WRITE_THROUGH = std::size_t(1) << 16;
    // The room that print() makes before it formats: most texts fit.
    static constexpr std::size_t PRINT_ROOM = 256;

    bool must_spill(std::size_t size) const noexcept
    {
        return m_spill.m_memory_limit != 0 && m_size + size > m_spill.m_memory_limit;
    }
    void spill();
    void grow(std::size_t size);
    void write_buffer();
    // Writes a large text out after what is buffered, without copying it.
    void write_through(std::string_view text);
    // Sends the bytes from `begin` to `end` of the file open as `descriptor`
    // to this output's stream, after what is buffered, within the kernel;
    // returns where it stopped: `begin` when the two cannot be sent
    // between, `end` once all are sent.
    std::size_t send_from(int descriptor, std::size_t begin, std::size_t end);

    [[noreturn]] void fail_to_write() const;

    std::FILE* m_stream = nullptr;
    SPILL m_spill;
    std::string m_failure = "cannot write the report";
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> m_spilled{nullptr, &std::fclose};
    // The bytes that have gone to the stream.
    std::size_t m_written = 0;
    // Grown here, not an fmt::memory_buffer: commit() is on every writer's
    // hot path, and the memory buffer's checked resize there wrote a chunk
    // of JSON elements about 5% slower (bench/report_output_bench.cpp).
    std::unique_ptr<char[]> m_data;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};

} // namespace pe_kv_host
