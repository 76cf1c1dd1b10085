/*
 * Writes JSON straight into an output's buffer and puts in the commas, colons and line breaks
 * itself. A stack holds one level per open object or array, and its empty flag decides whether a
 * comma goes before the next member or element. A key sets a flag that the next value or bracket
 * takes back, so that the value adds no separator of its own. Callers pair each begin with its
 * end, and within an object give a key before each value.
 */
#include "reference_host/json_writer.h"

#include <cmath>
#include <cstring>

#include <fmt/compile.h>

namespace pe_kv_host {

namespace {

// The bytes that a JSON string cannot hold as they are.
struct ESCAPED_BYTES
{
    // Indexed by the byte as unsigned char, since a plain char from 0x80 up may be negative. Those
    // bytes stay false, so UTF-8 passes through unchanged.
    bool m_escaped[256] = {};

    constexpr ESCAPED_BYTES()
    {
        for (int byte = 0; byte < 0x20; ++byte) {
            m_escaped[byte] = true;
        }
        m_escaped[static_cast<unsigned char>('"')] = true;
        m_escaped[static_cast<unsigned char>('\\')] = true;
    }
};

constexpr ESCAPED_BYTES ESCAPED;

void append(fmt::memory_buffer& buffer, const char* begin, const char* end)
{
    const std::size_t size = buffer.size();
    buffer.resize(size + static_cast<std::size_t>(end - begin));
    // The address is asked for only after resize(), which may move the memory.
    std::memcpy(buffer.data() + size, begin, static_cast<std::size_t>(end - begin));
}

} // namespace

void JSON_WRITER::begin_object()
{
    begin('{', true);
}

void JSON_WRITER::end_object()
{
    end('}');
}

void JSON_WRITER::begin_array()
{
    begin('[', false);
}

void JSON_WRITER::end_array()
{
    end(']');
}

void JSON_WRITER::key(std::string_view name)
{
    begin_member();
    string(name);
    end_key();
}

// Copies the name without escaping it, so it must hold no quote, backslash or control character;
// key() takes any other name.
void JSON_WRITER::literal_key(std::string_view name)
{
    // Within a line, the separator, the quoted name and the colon go into
    // the buffer at once: a report writes tens of millions of them.
    constexpr std::size_t LONGEST = 60;
    if (!on_lines() && name.size() <= LONGEST) {
        LEVEL& level = m_levels.back();
        // The four extra bytes are for the comma, two quotes and the colon: a name of 60 bytes
        // after another member fills all 64.
        char text[LONGEST + 4];
        std::size_t size = 0;
        if (!level.m_empty) {
            text[size++] = ',';
        }
        level.m_empty = false;
        text[size++] = '"';
        std::memcpy(text + size, name.data(), name.size());
        size += name.size();
        text[size++] = '"';
        text[size++] = ':';
        append(m_output.buffer(), text, text + size);
        m_after_key = true;
        return;
    }
    begin_member();
    fmt::memory_buffer& buffer = m_output.buffer();
    buffer.push_back('"');
    append(buffer, name.data(), name.data() + name.size());
    buffer.push_back('"');
    end_key();
}

// Needs an open level, as it reads the last one on the stack.
void JSON_WRITER::begin_member()
{
    LEVEL& level = m_levels.back();
    if (!level.m_empty) {
        m_output.put(',');
    }
    level.m_empty = false;
    new_line();
}

void JSON_WRITER::end_key()
{
    if (on_lines()) {
        m_output.write(": ");
    } else {
        m_output.put(':');
    }
    // Tells before_value() that the separator is already written, which keeps the value beside its
    // key.
    m_after_key = true;
}

void JSON_WRITER::value(std::string_view text)
{
    before_value();
    string(text);
}

void JSON_WRITER::value(bool flag)
{
    before_value();
    m_output.write(flag ? "true" : "false");
}

void JSON_WRITER::value(std::int64_t number)
{
    before_value();
    const fmt::format_int text(number);
    m_output.buffer().append(text.data(), text.data() + text.size());
}

void JSON_WRITER::value(std::size_t number)
{
    before_value();
    const fmt::format_int text(number);
    m_output.buffer().append(text.data(), text.data() + text.size());
}

void JSON_WRITER::value(double number)
{
    before_value();
    if (std::isfinite(number)) {
        fmt::format_to(fmt::appender(m_output.buffer()), FMT_COMPILE("{}"), number);
    } else {
        // JSON has no number for NaN or an infinity.
        m_output.write("null");
    }
}

// Not left to the double overload: as a float, 0.1f prints as 0.1, while widened to double it
// would print as 0.10000000149011612.
void JSON_WRITER::value(float number)
{
    before_value();
    if (std::isfinite(number)) {
        fmt::format_to(fmt::appender(m_output.buffer()), FMT_COMPILE("{}"), number);
    } else {
        m_output.write("null");
    }
}

void JSON_WRITER::null()
{
    before_value();
    m_output.write("null");
}

void JSON_WRITER::begin(char bracket, bool object)
{
    // Comes before the push, because the comma and the line break belong to the level around the
    // new one.
    before_value();
    m_output.put(bracket);
    m_levels.push_back(LEVEL{true, object});
}

void JSON_WRITER::end(char bracket)
{
    // Both are read while the closing level is still on the stack.
    const bool empty = m_levels.back().m_empty;
    const bool lines = on_lines();
    m_levels.pop_back();
    // With the level popped, the bracket is indented like the line that opened it. An empty level
    // closes at once, as {} or [].
    if (!empty && lines) {
        new_line();
    }
    m_output.put(bracket);
}

void JSON_WRITER::before_value()
{
    if (m_after_key) {
        m_after_key = false;
        return;
    }
    // A value outside any object or array has nothing to be separated from.
    if (m_levels.empty()) {
        return;
    }
    LEVEL& level = m_levels.back();
    if (!level.m_empty) {
        m_output.put(',');
    }
    level.m_empty = false;
    new_line();
}

void JSON_WRITER::new_line()
{
    if (!on_lines()) {
        return;
    }
    fmt::memory_buffer& buffer = m_output.buffer();
    buffer.push_back('\n');
    // Two spaces per open level: inside an array within an object, four.
    for (std::size_t depth = 0; depth < m_levels.size(); ++depth) {
        buffer.append(std::string_view("  "));
    }
}

void JSON_WRITER::string(std::string_view text)
{
    static constexpr char HEX[] = "0123456789abcdef";
    fmt::memory_buffer& buffer = m_output.buffer();
    buffer.push_back('"');
    // Most texts need no escape: they go in runs between the bytes that do.
    const char* run = text.data();
    const char* const end = text.data() + text.size();
    for (const char* at = run; at != end; ++at) {
        const auto byte = static_cast<unsigned char>(*at);
        if (!ESCAPED.m_escaped[byte]) {
            continue;
        }
        // The bytes before this one go out first, then the next run starts behind it: a"b gives
        // the run a, the escape \" and, after the loop, the run b.
        append(buffer, run, at);
        run = at + 1;
        switch (byte) {
        case '"':
            buffer.append(std::string_view("\\\""));
            break;
        case '\\':
            buffer.append(std::string_view("\\\\"));
            break;
        case '\n':
            buffer.append(std::string_view("\\n"));
            break;
        case '\t':
            buffer.append(std::string_view("\\t"));
            break;
        case '\r':
            buffer.append(std::string_view("\\r"));
            break;
        default: {
            const char escaped[] = {'\\', 'u', '0', '0', HEX[byte >> 4], HEX[byte & 0xF]};
            buffer.append(escaped, escaped + sizeof escaped);
            break;
        }
        }
    }
    // The whole text if nothing was escaped, and nothing if its last byte was.
    append(buffer, run, end);
    buffer.push_back('"');
    m_output.flush_if_full();
}

} // namespace pe_kv_host
