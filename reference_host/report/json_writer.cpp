#include "reference_host/report/json_writer.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

#include <fmt/compile.h>

#include "reference_host/text/utf8.h"

namespace pe_kv_host {

namespace {

// The bytes that a JSON string cannot hold as they are.
struct ESCAPED_BYTES
{
    bool m_escaped[256] = {};

    constexpr ESCAPED_BYTES()
    {
        for (int byte = 0; byte < 0x20; ++byte) {
            m_escaped[byte] = true;
        }
        m_escaped[static_cast<unsigned char>('"')] = true;
        m_escaped[static_cast<unsigned char>('\\')] = true;
        // DEL, and every byte of a character that is not ASCII, which is
        // looked at whole: a C1 control, a character that changes how the
        // text around it shows, or a byte that is not UTF-8.
        for (int byte = 0x7F; byte < 0x100; ++byte) {
            m_escaped[byte] = true;
        }
    }
};

constexpr ESCAPED_BYTES ESCAPED;

// Whether one of the eight bytes of `word` may need an escape: a control
// character, a quote, a backslash, DEL or a byte that is not ASCII. It may
// say so of a byte that does not; it never misses one.
bool may_need_escape(std::uint64_t word) noexcept
{
    constexpr std::uint64_t ONES = 0x0101010101010101ULL;
    constexpr std::uint64_t HIGH_BITS = 0x8080808080808080ULL;
    const auto has_zero = [](std::uint64_t bytes) { return (bytes - ONES) & ~bytes & HIGH_BITS; };
    const std::uint64_t below_space = (word - 0x20 * ONES) & ~word & HIGH_BITS;
    return (has_zero(word ^ ('"' * ONES)) | has_zero(word ^ ('\\' * ONES)) | below_space |
            has_zero(word ^ (0x7F * ONES)) | (word & HIGH_BITS)) != 0;
}

// The escape of the character at `next`, which starts with a byte of 0x80 or
// more, or 0 when it stays as it is; `length` is how many bytes it takes.
char32_t non_ascii_escape(const char* next, const char* end, std::size_t& length) noexcept
{
    const std::string_view rest(next, static_cast<std::size_t>(end - next));
    length = utf8_sequence_length(rest);
    if (length == 0) {
        // Only a file name can hold it: JSON text is UTF-8.
        length = 1;
        return 0xFFFD;
    }
    const auto byte = static_cast<unsigned char>(next[0]);
    if (length == 2 && byte == 0xC2 && static_cast<unsigned char>(next[1]) < 0xA0) {
        return static_cast<unsigned char>(next[1]);
    }
    return deceptive_character(rest.substr(0, length));
}

// Writes `text` at `at` as a JSON string, quoted, and returns its end. `at`
// has room for 2 + 6 * text.size() bytes.
char* quoted(char* at, std::string_view text) noexcept
{
    static constexpr char HEX[] = "0123456789abcdef";
    *at++ = '"';
    // Most texts need no escape: they go in runs between the bytes that do,
    // found eight bytes at a time.
    const char* run = text.data();
    const char* const end = text.data() + text.size();
    for (const char* next = run; next != end;) {
        if (end - next >= 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, next, sizeof word);
            if (!may_need_escape(word)) {
                next += 8;
                continue;
            }
        }
        const auto byte = static_cast<unsigned char>(*next);
        if (!ESCAPED.m_escaped[byte]) {
            ++next;
            continue;
        }
        if (byte >= 0x80) {
            std::size_t length = 0;
            const char32_t escape = non_ascii_escape(next, end, length);
            if (escape == 0) {
                next += length;
                continue;
            }
            std::memcpy(at, run, static_cast<std::size_t>(next - run));
            at += next - run;
            next += length;
            run = next;
            *at++ = '\\';
            *at++ = 'u';
            for (int shift = 12; shift >= 0; shift -= 4) {
                *at++ = HEX[(escape >> shift) & 0xF];
            }
            continue;
        }
        ++next;
        std::memcpy(at, run, static_cast<std::size_t>(next - 1 - run));
        at += next - 1 - run;
        run = next;
        *at++ = '\\';
        switch (byte) {
        case '"':
        case '\\':
            *at++ = static_cast<char>(byte);
            break;
        case '\n':
            *at++ = 'n';
            break;
        case '\t':
            *at++ = 't';
            break;
        case '\r':
            *at++ = 'r';
            break;
        default:
            *at++ = 'u';
            *at++ = '0';
            *at++ = '0';
            *at++ = HEX[byte >> 4];
            *at++ = HEX[byte & 0xF];
            break;
        }
    }
    std::memcpy(at, run, static_cast<std::size_t>(end - run));
    at += end - run;
    *at++ = '"';
    return at;
}

} // namespace

JSON_WRITER::JSON_WRITER(REPORT_OUTPUT& output, std::size_t line_depth, std::size_t array_depth)
    : m_output(output), m_line_depth(line_depth), m_levels(array_depth, LEVEL{false, true})
{
    m_levels.back() = LEVEL{true, false};
}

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

void JSON_WRITER::literal_key_on_line(std::string_view name)
{
    begin_member();
    m_output.put('"');
    m_output.write(name);
    m_output.put('"');
    end_key();
}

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
    // At most 20 characters: the sign and 19 digits.
    char* at = m_output.reserve(24);
    m_output.commit(fmt::format_to(at, FMT_COMPILE("{}"), number));
}

void JSON_WRITER::value(std::size_t number)
{
    before_value();
    char* at = m_output.reserve(24);
    m_output.commit(fmt::format_to(at, FMT_COMPILE("{}"), number));
}

void JSON_WRITER::value(double number)
{
    finite_number(number, m_recent_doubles);
}

void JSON_WRITER::value(float number)
{
    finite_number(number, m_recent_floats);
}

template <class NUMBER>
void JSON_WRITER::finite_number(NUMBER number, RECENT_NUMBERS<NUMBER>& recent)
{
    before_value();
    if (std::isfinite(number)) {
        char* at = m_output.reserve(RECENT_NUMBERS<NUMBER>::MOST);
        m_output.commit(recent.write(at, number));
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
    before_value();
    m_output.put(bracket);
    m_levels.push_back(LEVEL{true, object});
}

void JSON_WRITER::end(char bracket)
{
    const bool empty = m_levels.back().m_empty;
    const bool lines = on_lines();
    m_levels.pop_back();
    if (!empty && lines) {
        new_line();
    }
    m_output.put(bracket);
}

void JSON_WRITER::new_line()
{
    if (!on_lines()) {
        return;
    }
    const std::size_t indent = 2 * m_levels.size();
    char* at = m_output.reserve(1 + indent);
    *at++ = '\n';
    std::memset(at, ' ', indent);
    m_output.commit(at + indent);
}

void JSON_WRITER::string(std::string_view text)
{
    // Room for the worst case, every byte written as \u00XX.
    m_output.commit(quoted(m_output.reserve(2 + 6 * text.size()), text));
    m_output.flush_if_full();
}

std::string json_string(std::string_view text)
{
    // Room for the worst case, every byte written as \u00XX, left untouched
    // but for what is written: a long text costs its own size, not six times.
    const std::size_t most = 2 + 6 * text.size();
    char small[512];
    std::unique_ptr<char[]> large;
    if (most > sizeof small) {
        large.reset(new char[most]);
    }
    char* const start = large ? large.get() : small;
    return std::string(start, quoted(start, text));
}

} // namespace pe_kv_host
