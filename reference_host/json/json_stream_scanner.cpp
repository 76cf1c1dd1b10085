/*
 * Walks a JSON text front to back and hands out each value as one contiguous piece of text,
 * without building a tree. The walk asks available() for bytes, and once the buffer is used up
 * refill() drops what lies behind and appends the next chunk. Because that moves the bytes, places
 * that must survive a refill are held as offsets from m_data, not as pointers. m_position follows
 * m_next, so that fail() can report the spot where the walk stands.
 */
#include "reference_host/json/json_stream_scanner.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include <fmt/format.h>

namespace pe_kv_host {

namespace {

bool is_blank(char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool ends_scalar(char c) noexcept
{
    return is_blank(c) || c == ',' || c == ']' || c == '}' || c == ':';
}

// The bytes at which a walk through a string, or through a container
// outside its strings, has to stop and look.
struct STOP_BYTES
{
    // Indexed by the byte as unsigned char: plain char may be signed, and a byte such as 0xC3
    // would then give a negative index.
    bool m_stop[256] = {};

    constexpr explicit STOP_BYTES(const char* stops)
    {
        for (; *stops != '\0'; ++stops) {
            m_stop[static_cast<unsigned char>(*stops)] = true;
        }
    }

    bool operator()(char c) const noexcept { return m_stop[static_cast<unsigned char>(c)]; }
};

// The line break is a stop only so that lines get counted.
constexpr STOP_BYTES STRING_STOPS("\"\\\n");
constexpr STOP_BYTES CONTAINER_STOPS("\"{[}]\n");

std::string describe(char c)
{
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) {
        return fmt::format("byte 0x{:02X}", static_cast<unsigned char>(c));
    }
    return fmt::format("'{}'", c);
}

} // namespace

JSON_STREAM_SCANNER::JSON_STREAM_SCANNER(std::FILE* file) : m_file(file) {}

JSON_STREAM_SCANNER::JSON_STREAM_SCANNER(std::string_view text)
    : m_data(text.data()), m_size(text.size()), m_end_of_file(true)
{}

bool JSON_STREAM_SCANNER::refill()
{
    if (m_end_of_file) {
        return false;
    }
    // Drop what is behind us, keeping what a caller still holds on to.
    const std::size_t from = m_keeping ? m_kept_from : m_next;
    // Example: with m_kept_from 4 and m_next 10, four bytes go, m_next becomes 6 and m_kept_from
    // 0. Views handed out earlier no longer hold after this, as the bytes move and the vector may
    // reallocate.
    m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(from));
    m_next -= from;
    m_kept_from -= m_keeping ? from : 0;
    const std::size_t old_size = m_buffer.size();
    m_buffer.resize(old_size + CHUNK);
    const std::size_t count = std::fread(m_buffer.data() + old_size, 1, CHUNK, m_file);
    m_buffer.resize(old_size + count);
    // fread() returns less than asked only at the end of the file or on an error, so a short count
    // without an error ends the input; the bytes it did bring are still used.
    if (count < CHUNK) {
        if (std::ferror(m_file) != 0) {
            throw std::system_error(errno == 0 ? EIO : errno, std::generic_category(),
                                    "cannot read the design file");
        }
        m_end_of_file = true;
    }
    m_data = m_buffer.data();
    m_size = m_buffer.size();
    return m_next < m_size;
}

void JSON_STREAM_SCANNER::step() noexcept
{
    if (m_data[m_next] == '\n') {
        ++m_position.m_line;
        m_position.m_column = 1;
    } else {
        ++m_position.m_column;
    }
    ++m_next;
}

int JSON_STREAM_SCANNER::peek()
{
    while (available() && is_blank(m_data[m_next])) {
        step();
    }
    // The cast keeps byte 0xFF at 255, apart from the -1 that means the end.
    return available() ? static_cast<unsigned char>(m_data[m_next]) : -1;
}

void JSON_STREAM_SCANNER::advance()
{
    if (available()) {
        step();
    }
}

void JSON_STREAM_SCANNER::keep()
{
    // Skipping the blanks first makes the kept text start at the token itself. m_next has to be
    // read afterwards, as peek() may refill and shift it.
    peek();
    m_kept_from = m_next;
    m_keeping = true;
}

std::string_view JSON_STREAM_SCANNER::kept() const noexcept
{
    return m_keeping ? std::string_view(m_data + m_kept_from, m_next - m_kept_from)
                     : std::string_view();
}

void JSON_STREAM_SCANNER::skip_string()
{
    // The string's text goes in runs up to the next quote, backslash or line
    // break: only those need a look.
    while (true) {
        if (!available()) {
            fail("the text ends inside a string");
        }
        const char* const begin = m_data + m_next;
        const char* const end = m_data + m_size;
        const char* at = begin;
        while (at != end && !STRING_STOPS(*at)) {
            ++at;
        }
        m_position.m_column += static_cast<std::size_t>(at - begin);
        m_next += static_cast<std::size_t>(at - begin);
        if (at == end) {
            continue;
        }
        const char c = *at;
        step();
        if (c == '"') {
            return;
        }
        if (c == '\\') {
            if (!available()) {
                fail("the text ends inside a string");
            }
            step();
        }
    }
}

// Starts on the opening bracket and returns just behind the bracket that empties m_open. In
// {"a]":[1]} the ] in the name is passed as string text, m_open grows to } and ], and the last }
// empties it.
void JSON_STREAM_SCANNER::skip_container()
{
    // One pass over the bytes, a piece of the buffer at a time: the walk
    // only counts brackets outside strings and the lines.
    m_open.clear();
    bool in_string = false;
    bool escaped = false;
    while (true) {
        if (!available()) {
            fail(in_string ? "the text ends inside a string"
                           : std::string("the text ends inside an unclosed ") +
                                 (m_open.back() == '}' ? "object" : "array"));
        }
        const char* const begin = m_data + m_next;
        const char* const end = m_data + m_size;
        const char* line_start = nullptr;
        std::size_t lines = 0;
        // Brings m_position up to `at` in one go: from column 7 without a line break, three bytes
        // on is column 10; four bytes after a break is column 5. It adds `lines`, so it may run
        // only once per piece.
        const auto move_to = [&](const char* at) {
            m_position.m_line += lines;
            m_position.m_column = line_start != nullptr
                                      ? 1 + static_cast<std::size_t>(at - line_start)
                                      : m_position.m_column + static_cast<std::size_t>(at - begin);
            m_next = static_cast<std::size_t>(at - m_data);
        };
        for (const char* at = begin; at != end; ++at) {
            // Most bytes are none of those that the walk looks at.
            const STOP_BYTES& stops = in_string ? STRING_STOPS : CONTAINER_STOPS;
            while (at != end && !stops(*at)) {
                ++at;
            }
            if (at == end) {
                break;
            }
            const char c = *at;
            if (c == '\n') {
                ++lines;
                line_start = at + 1;
            } else if (in_string) {
                if (c == '\\') {
                    // The escaped byte is part of the string, whatever it is.
                    if (at + 1 == end) {
                        escaped = true;
                        break;
                    }
                    ++at;
                } else {
                    in_string = false;
                }
            } else if (c == '"') {
                in_string = true;
            } else if (c == '{') {
                m_open.push_back('}');
            } else if (c == '[') {
                m_open.push_back(']');
            } else {
                if (m_open.empty() || m_open.back() != c) {
                    // fail() reports m_position, which lags behind `at` within a piece.
                    move_to(at);
                    fail(fmt::format("unexpected {}", describe(c)));
                }
                m_open.pop_back();
                if (m_open.empty()) {
                    move_to(at + 1);
                    return;
                }
            }
        }
        if (escaped) {
            // The piece ended between a backslash and the byte it escapes.
            move_to(end);
            if (!available()) {
                fail("the text ends inside a string");
            }
            // Without this step an escaped quote at the start of the next piece would be taken for
            // the end of the string.
            step();
            escaped = false;
            continue;
        }
        move_to(end);
    }
}

void JSON_STREAM_SCANNER::fail(const std::string& what) const
{
    throw JSON_SCAN_ERROR(what, m_position);
}

std::string_view JSON_STREAM_SCANNER::take_value()
{
    const bool was_keeping = m_keeping;
    if (peek() < 0) {
        fail("the text ends where a value was expected");
    }
    if (!was_keeping) {
        keep();
    }
    // Reading more moves the text in the buffer, but not against the start
    // of what is kept.
    const std::size_t start_after_kept = m_next - m_kept_from;
    const char first = m_data[m_next];
    if (first == '}' || first == ']' || first == ',' || first == ':') {
        fail(fmt::format("expected a value, found {}", describe(first)));
    }
    if (first == '"') {
        step();
        skip_string();
    } else if (first == '{' || first == '[') {
        skip_container();
    } else {
        // `first` is no delimiter here, so at least one byte is taken. A quote or an opening
        // bracket ends the scalar too: from 1"a" only the 1 is taken, and the caller meets the
        // quote next.
        while (available() && !ends_scalar(m_data[m_next]) && m_data[m_next] != '"' &&
               m_data[m_next] != '{' && m_data[m_next] != '[') {
            step();
        }
    }
    // If the caller keeps from offset 100 and the value began at 130, start_after_kept is 30; a
    // refill moves m_kept_from to 0, and the value is found again at 30.
    const std::size_t start = m_kept_from + start_after_kept;
    if (!was_keeping) {
        m_keeping = false;
    }
    return std::string_view(m_data + start, m_next - start);
}

} // namespace pe_kv_host
