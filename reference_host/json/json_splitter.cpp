#include "reference_host/json/json_splitter.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

#include <fmt/format.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "reference_host/json/json_error.h"
#include "reference_host/json/text_fault.h"
#include "reference_host/text/readable_text.h"
#include "reference_host/text/utf8.h"

namespace pe_kv_host {

namespace {

using simdjson::SUCCESS;

// What a failure's text puts after the input's bytes: a token that no value
// can be, so that whatever the input cuts off fails there, and nowhere
// before. A text that ends inside a string has the string closed first.
constexpr std::string_view END_MARK = " \x01";
constexpr std::string_view CLOSE_AND_END_MARK = " \" \x01";

// The bytes after a failure that its message may quote.
constexpr std::size_t ECHO_ROOM = 4 * READABLE_TEXT_LIMIT;

// What skip_nested() returns when the input ends inside the value.
constexpr std::size_t RUNS_ON = static_cast<std::size_t>(-1);

// How a byte matters to finding where a value ends.
enum BYTE_CLASS : unsigned char
{
    PLAIN,
    QUOTE,
    BACKSLASH,
    OPEN,
    CLOSE,
    HIGH,
    CONTROL,
};

constexpr std::array<unsigned char, 256> byte_classes() noexcept
{
    std::array<unsigned char, 256> classes{};
    for (std::size_t byte = 0; byte < 0x20; ++byte) {
        classes[byte] = CONTROL;
    }
    for (std::size_t byte = 0x80; byte < 0x100; ++byte) {
        classes[byte] = HIGH;
    }
    classes['"'] = QUOTE;
    classes['\\'] = BACKSLASH;
    classes['['] = OPEN;
    classes['{'] = OPEN;
    classes[']'] = CLOSE;
    classes['}'] = CLOSE;
    return classes;
}

constexpr std::array<unsigned char, 256> BYTE_CLASSES = byte_classes();

bool is_blank(char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The bytes that end a token that is not a string, as the parser's index
// of the text takes them.
bool ends_scalar(char c) noexcept
{
    return c != '\0' && (is_blank(c) || std::strchr(",:[]{}", c) != nullptr);
}

// Whether a value can start with `c`, as the parser tells a value's type.
bool starts_value(char c) noexcept
{
    return c != '\0' && std::strchr("\"-0123456789[{tfn", c) != nullptr;
}

} // namespace

JSON_SPLITTER::JSON_SPLITTER(JSON_INPUT& input, std::string root, std::size_t read_size)
    : m_input(input), m_root_expected(std::move(root)), m_read_size(std::max<std::size_t>(read_size, 1))
{}

bool JSON_SPLITTER::read_more()
{
    if (m_input_ended) {
        return false;
    }
    if (m_size + m_read_size > m_capacity) {
        const std::size_t capacity = std::max(m_capacity * 2, m_size + m_read_size);
        std::unique_ptr<char[]> buffer(new char[capacity]);
        if (m_size != 0) {
            std::memcpy(buffer.get(), m_buffer.get(), m_size);
        }
        m_buffer = std::move(buffer);
        m_capacity = capacity;
    }
    const std::size_t count = m_input.read(m_buffer.get() + m_size, m_capacity - m_size);
    m_size += count;
    m_input_ended = count == 0;
    return count != 0;
}

bool JSON_SPLITTER::have(std::size_t at)
{
    while (at >= m_size) {
        if (!read_more()) {
            return false;
        }
    }
    return true;
}

std::size_t JSON_SPLITTER::drop_before(std::size_t at)
{
    // The bytes kept move to the buffer's start once those dropped are as
    // many, so that each byte moves about once.
    location_at(at);
    m_start = at;
    if (m_start != 0 && 2 * m_start >= m_size) {
        compact();
    }
    return m_start;
}

void JSON_SPLITTER::compact()
{
    const std::size_t at = m_start;
    std::memmove(m_buffer.get(), m_buffer.get() + at, m_size - at);
    m_size -= at;
    m_start = 0;
    m_located_at -= at;
    m_key_at -= std::min(m_key_at, at);
    m_key_end -= std::min(m_key_end, at);
    m_value_at -= std::min(m_value_at, at);
    m_array_end -= std::min(m_array_end, at);
    m_from -= std::min(m_from, at);
    for (std::optional<std::size_t>* index : {&m_element_at, &m_broken_at, &m_colon_after}) {
        if (*index) {
            **index -= std::min(**index, at);
        }
    }
}

TEXT_LOCATION JSON_SPLITTER::location_at(std::size_t at) noexcept
{
    if (at > m_located_at) {
        m_located = m_located.after(std::string_view(m_buffer.get() + m_located_at, at - m_located_at));
        m_located_at = at;
    }
    return m_located;
}

std::size_t JSON_SPLITTER::check_utf8(std::size_t at)
{
    // A sequence is at most four bytes long.
    have(at + 3);
    const std::size_t length = utf8_sequence_length(
        std::string_view(m_buffer.get() + at, std::min<std::size_t>(4, m_size - at)));
    if (length == 0) {
        throw FAULT{};
    }
    return length;
}

bool JSON_SPLITTER::past(std::size_t at)
{
    if (!have(at)) {
        return true;
    }
    if (static_cast<unsigned char>(m_buffer[at]) < 0x80) {
        return false;
    }
    try {
        check_utf8(at);
    } catch (const FAULT&) {
        return true;
    }
    return false;
}

std::size_t JSON_SPLITTER::skip_blanks(std::size_t at)
{
    while (have(at) && is_blank(m_buffer[at])) {
        ++at;
    }
    return at;
}

std::size_t JSON_SPLITTER::skip_string(std::size_t at)
{
    // Past the opening quote; the input ending inside the string is a fault
    // of its own, at that quote.
    ++at;
    while (true) {
        if (at >= m_size && !have(at)) {
            throw FAULT{};
        }
        const char* const buffer = m_buffer.get();
        const std::size_t size = m_size;
        while (at < size && BYTE_CLASSES[static_cast<unsigned char>(buffer[at])] == PLAIN) {
            ++at;
        }
        if (at == size) {
            continue;
        }
        switch (BYTE_CLASSES[static_cast<unsigned char>(buffer[at])]) {
        case QUOTE:
            return at + 1;
        case BACKSLASH: {
            // The escaped byte is the string's whatever it is; a control
            // character or a byte of UTF-8 is still looked at.
            if (have(at + 1)) {
                const auto next = static_cast<unsigned char>(m_buffer[at + 1]);
                at += next >= 0x20 && next < 0x80 ? 2 : 1;
            } else {
                ++at;
            }
            break;
        }
        case HIGH:
            at += check_utf8(at);
            break;
        case CONTROL:
            throw FAULT{};
        default:
            ++at;
            break;
        }
    }
}

std::size_t JSON_SPLITTER::skip_scalar(std::size_t at)
{
    // A quote inside the token opens a string, as the parser's index takes
    // it, and the token ends with that string.
    while (have(at) && !ends_scalar(m_buffer[at])) {
        const char c = m_buffer[at];
        if (c == '"') {
            return skip_string(at);
        }
        if (c == '\\') {
            at += have(at + 1) && (m_buffer[at + 1] == '"' || m_buffer[at + 1] == '\\') ? 2 : 1;
            continue;
        }
        at += static_cast<unsigned char>(c) >= 0x80 ? check_utf8(at) : 1;
    }
    return at;
}

std::size_t JSON_SPLITTER::skip_nested(std::size_t at, std::size_t depth)
{
    // Brackets of either kind count alike, as the parser passes over a value
    // that it does not read.
    while (true) {
        if (at >= m_size && !have(at)) {
            return RUNS_ON;
        }
        if (depth != 0 && have(at + 63)) {
            const std::size_t end = skip_blocks(at, depth);
            if (end != RUNS_ON) {
                return end;
            }
            if (at >= m_size && !have(at)) {
                return RUNS_ON;
            }
        }
        const char* const buffer = m_buffer.get();
        const std::size_t size = m_size;
        unsigned char kind = PLAIN;
        while (at < size && ((kind = BYTE_CLASSES[static_cast<unsigned char>(buffer[at])]) ==
                                 PLAIN ||
                             kind == CONTROL)) {
            ++at;
        }
        if (at == size) {
            continue;
        }
        switch (kind) {
        case OPEN:
            ++depth;
            ++at;
            break;
        case CLOSE:
            ++at;
            if (--depth == 0) {
                return at;
            }
            break;
        case QUOTE:
            at = skip_string(at);
            break;
        case BACKSLASH:
            // Outside a string, a backslash keeps only a quote from opening one.
            at += have(at + 1) && (m_buffer[at + 1] == '"' || m_buffer[at + 1] == '\\') ? 2 : 1;
            break;
        default:
            at += check_utf8(at);
            break;
        }
    }
}

std::size_t JSON_SPLITTER::skip_blocks(std::size_t& at, std::size_t& depth)
{
    // Sixty-four bytes at a time, outside any string and after no
    // backslash: a mask of each kind of byte, the strings found from the
    // quotes that no backslash escapes, the brackets outside them counted.
    // A block with a byte of UTF-8 or a control character in a string is
    // left to the byte by byte scan, from where it stands outside strings.
    bool in_string = false;
    bool escaped_in = false;
    std::size_t string_at = at;
    std::size_t block_at = at;
    while (have(block_at + 63)) {
        const char* const bytes = m_buffer.get() + block_at;
        std::uint64_t quote = 0;
        std::uint64_t backslash = 0;
        std::uint64_t open = 0;
        std::uint64_t close = 0;
        std::uint64_t control = 0;
        std::uint64_t high = 0;
#if defined(__SSE2__)
        for (unsigned part = 0; part < 4; ++part) {
            const __m128i chunk =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * part));
            const unsigned shift = 16 * part;
            const auto mask = [&](__m128i bits) {
                return std::uint64_t(static_cast<unsigned>(_mm_movemask_epi8(bits))) << shift;
            };
            // With the bit of 0x20 set, '[' is '{' and ']' is '}'.
            const __m128i folded = _mm_or_si128(chunk, _mm_set1_epi8(0x20));
            quote |= mask(_mm_cmpeq_epi8(chunk, _mm_set1_epi8('"')));
            backslash |= mask(_mm_cmpeq_epi8(chunk, _mm_set1_epi8('\\')));
            open |= mask(_mm_cmpeq_epi8(folded, _mm_set1_epi8('{')));
            close |= mask(_mm_cmpeq_epi8(folded, _mm_set1_epi8('}')));
            const std::uint64_t from_0x80 = mask(chunk);
            high |= from_0x80;
            // As signed bytes, those from 0x80 on are below a space too.
            control |= mask(_mm_cmplt_epi8(chunk, _mm_set1_epi8(0x20))) & ~from_0x80;
        }
#else
        for (unsigned index = 0; index < 64; ++index) {
            const unsigned char kind = BYTE_CLASSES[static_cast<unsigned char>(bytes[index])];
            const std::uint64_t bit = std::uint64_t(1) << index;
            quote |= kind == QUOTE ? bit : 0;
            backslash |= kind == BACKSLASH ? bit : 0;
            open |= kind == OPEN ? bit : 0;
            close |= kind == CLOSE ? bit : 0;
            control |= kind == CONTROL ? bit : 0;
            high |= kind == HIGH ? bit : 0;
        }
#endif
        // The bytes that a backslash escapes: every other one of a run.
        constexpr std::uint64_t EVEN_BITS = 0x5555555555555555ULL;
        backslash &= ~std::uint64_t(escaped_in);
        const std::uint64_t follows_escape = backslash << 1 | std::uint64_t(escaped_in);
        const std::uint64_t odd_starts = backslash & ~EVEN_BITS & ~follows_escape;
        std::uint64_t even_starts = 0;
        const bool carry = __builtin_add_overflow(odd_starts, backslash, &even_starts);
        const std::uint64_t escaped = (EVEN_BITS ^ (even_starts << 1)) & follows_escape;
        // From each opening quote to its closing one.
        std::uint64_t strings = quote & ~escaped;
        for (unsigned shift = 1; shift < 64; shift *= 2) {
            strings ^= strings << shift;
        }
        if (in_string) {
            strings = ~strings;
        }
        if (high != 0 || (control & strings) != 0) {
            break;
        }
        std::uint64_t brackets = (open | close) & ~strings;
        while (brackets != 0) {
            const unsigned index = static_cast<unsigned>(__builtin_ctzll(brackets));
            brackets &= brackets - 1;
            if ((open >> index) & 1) {
                ++depth;
            } else if (--depth == 0) {
                return block_at + index + 1;
            }
        }
        const std::uint64_t opening = quote & ~escaped & strings;
        if (opening != 0) {
            string_at = block_at + 63 - static_cast<unsigned>(__builtin_clzll(opening));
        }
        in_string = (strings >> 63) != 0;
        escaped_in = carry;
        block_at += 64;
    }
    // The byte by byte scan goes on from a byte outside strings.
    at = in_string ? string_at : escaped_in ? block_at - 1 : block_at;
    if (in_string) {
        at = skip_string(at);
    }
    return RUNS_ON;
}

std::size_t JSON_SPLITTER::skip_value(std::size_t at)
{
    switch (m_buffer[at]) {
    case '{':
    case '[':
        return skip_nested(at);
    case '"':
        return skip_string(at);
    default:
        return skip_scalar(at);
    }
}

void JSON_SPLITTER::in_hand(JSON_RESUME resume, std::size_t from, JSON_EXPECTED expected,
                            bool in_object) noexcept
{
    m_resume = resume;
    m_from = from;
    m_from_location = location_at(from);
    m_past = STOP{0, true, expected, in_object};
}

void JSON_SPLITTER::fail_past()
{
    fail(m_past);
}

JSON_SPAN JSON_SPLITTER::cut(std::size_t begin, std::size_t end)
{
    return JSON_SPAN{simdjson::padded_string(m_buffer.get() + begin, end - begin),
                     location_at(begin)};
}

void JSON_SPLITTER::read_root_start()
{
    // Blanks before the root are read past, however many.
    drop_blanks(0);
    const std::size_t root = m_start;
    m_root_location = location_at(root);
    if (have(root) && m_buffer[root] == '{') {
        in_hand(JSON_RESUME::DOCUMENT, root, JSON_EXPECTED::MEMBER_NAME, true);
        try {
            read_on_in_root(root + 1);
        } catch (const FAULT&) {
            fail_past();
        }
        return;
    }
    // What the root is instead, whole as a message quotes it.
    have(root + std::max(m_read_size, ECHO_ROOM));
    const JSON_TEXT text(m_buffer.get() + root, m_buffer.get() + root, m_buffer.get() + m_size,
                         m_root_location);
    const char* const begin = text.input_begin();
    if (m_size == root) {
        text.fail_syntax(begin, text_ends_text(JSON_EXPECTED::VALUE));
    }
    std::string found;
    if (*begin == '[') {
        found = "an array";
    } else if (*begin == '"') {
        found = "a string";
    } else {
        const char* end = begin;
        while (end < text.input_end() && !is_blank(*end) &&
               std::strchr(",:[]{}\"", *end) == nullptr) {
            ++end;
        }
        const std::string_view token(begin, static_cast<std::size_t>(end - begin));
        if (!is_json_number(token) && token != "true" && token != "false" && token != "null") {
            text.fail_expected(begin, JSON_EXPECTED::VALUE);
        }
        found = readable_text(token);
    }
    fail_at(JSON_PATH(), JSON_PLACE(m_root_location),
            fmt::format("expected {}, found {}", m_root_expected, found));
}

void JSON_SPLITTER::read_on_in_root(std::size_t at)
{
    // The value in hand is given out once the next member's name and colon
    // are read, or the root's closing bracket.
    at = skip_blanks(at);
    const bool first = m_at == AT::START;
    if (!first) {
        if (past(at)) {
            fail_past();
        }
        if (m_buffer[at] == '}') {
            m_array_end = at + 1;
            m_at = AT::ROOT_CLOSED;
            return;
        }
        if (m_buffer[at] != ',') {
            fail(STOP{at, false, JSON_EXPECTED::VALUE, true});
        }
        at = skip_blanks(at + 1);
    }
    if (past(at)) {
        fail_past();
    }
    if (first && m_buffer[at] == '}') {
        m_array_end = at + 1;
        m_at = AT::ROOT_CLOSED;
        return;
    }
    if (m_buffer[at] != '"') {
        fail(STOP{at, false, JSON_EXPECTED::VALUE, true});
    }
    const std::size_t key_at = at;
    const std::size_t key_end = skip_string(at);
    at = skip_blanks(key_end);
    if (past(at)) {
        fail_past();
    }
    if (m_buffer[at] != ':') {
        fail(STOP{at, false, JSON_EXPECTED::VALUE, true});
    }
    m_key_at = key_at;
    m_key_end = key_end;
    m_value_at = skip_blanks(at + 1);
    m_at = AT::MEMBER;
}

void JSON_SPLITTER::read_on_after_array(std::size_t at)
{
    // The array member is done with; what comes after it is read from the
    // next token on.
    at = skip_blanks(at);
    const std::size_t from = past(at) ? std::min(at, m_size) : at;
    in_hand(JSON_RESUME::AFTER_MEMBER, from, JSON_EXPECTED::VALUE, true);
    try {
        read_on_in_root(at);
    } catch (const FAULT&) {
        fail_past();
    }
}

void JSON_SPLITTER::read_on_in_array(std::size_t end)
{
    std::size_t at = skip_blanks(end);
    if (past(at)) {
        fail_past();
    }
    if (m_buffer[at] == ']') {
        m_element_at.reset();
        m_array_end = at + 1;
        return;
    }
    if (m_buffer[at] != ',') {
        fail(STOP{at, false, JSON_EXPECTED::ELEMENT_SEPARATOR, false});
    }
    at = skip_blanks(at + 1);
    // The parser takes whatever follows a comma for an element, a closing
    // bracket too; what cannot start one stops the array there.
    if (!past(at) && !starts_value(m_buffer[at])) {
        fail(STOP{at, false, JSON_EXPECTED::VALUE, false});
    }
    m_element_at = at;
}

bool JSON_SPLITTER::read_on_after_key(std::size_t begin, std::size_t end)
{
    // The parser passes over a string followed by a colon as a member's
    // name, and goes on passing over what follows it until a bracket closes
    // the object or array around it; the next step is taken from there.
    // The value is given out if that step goes on as JSON: once read, the
    // text fails at the colon; passed over unread, it goes on from there.
    if (m_buffer[begin] != '"') {
        return false;
    }
    const std::size_t colon = skip_blanks(end);
    if (past(colon) || m_buffer[colon] != ':') {
        return false;
    }
    const std::size_t end_of_skip = skip_nested(colon + 1, 1);
    if (end_of_skip == RUNS_ON) {
        fail_past();
    }
    if (m_at == AT::ELEMENTS) {
        read_on_in_array(end_of_skip);
    } else {
        read_on_in_root(end_of_skip);
    }
    m_colon_after = colon;
    return true;
}

void JSON_SPLITTER::fail_broken()
{
    const std::size_t at = *m_broken_at;
    have(at + ECHO_ROOM);
    const JSON_TEXT text(m_buffer.get(), m_buffer.get() + m_located_at, m_buffer.get() + m_size,
                         m_located);
    text.fail_expected(m_buffer.get() + at, m_at == AT::ELEMENTS
                                                ? JSON_EXPECTED::ELEMENT_SEPARATOR
                                                : text.object_failure_at(m_buffer.get() + at));
}

std::string_view JSON_SPLITTER::member_name()
{
    const std::string_view raw(m_buffer.get() + m_key_at + 1, m_key_end - m_key_at - 2);
    if (raw.find('\\') == std::string_view::npos) {
        m_name.assign(raw);
        return m_name;
    }
    // A name with escapes is read by the parser, as a string of its own.
    std::string quoted = "[";
    quoted.append(m_buffer.get() + m_key_at, m_key_end - m_key_at);
    quoted += ']';
    const simdjson::padded_string padded(quoted);
    simdjson::ondemand::parser parser;
    simdjson::ondemand::document document;
    simdjson::ondemand::array array;
    std::string_view name;
    bool read = parser.iterate(padded).get(document) == SUCCESS &&
                document.get_array().get(array) == SUCCESS;
    if (read) {
        auto element = array.begin();
        read = element.error() == SUCCESS && (*element.value_unsafe()).get_string().get(name) == SUCCESS;
    }
    if (!read) {
        have(m_key_at + ECHO_ROOM);
        const JSON_TEXT text(m_buffer.get(), m_buffer.get() + m_key_at, m_buffer.get() + m_size,
                             location_at(m_key_at));
        text.fail_expected(text.input_begin(), "a member name with valid escapes");
    }
    m_name.assign(name);
    return m_name;
}

std::optional<JSON_SPLIT_MEMBER> JSON_SPLITTER::next_member()
{
    while (m_at == AT::ELEMENTS) {
        next_element();
    }
    if (m_broken_at) {
        fail_broken();
    }
    m_colon_after.reset();
    if (m_at == AT::START) {
        read_root_start();
    }
    if (m_at == AT::AFTER_ARRAY) {
        m_at = AT::MEMBER;
        read_on_after_array(m_array_end);
    }
    if (m_at == AT::ROOT_CLOSED) {
        check_blanks_to_end(m_array_end);
        m_at = AT::END;
    }
    if (m_at == AT::END) {
        return std::nullopt;
    }
    drop_before(m_key_at);
    const std::size_t key_at = m_key_at;
    const TEXT_LOCATION key_location = location_at(key_at);
    const std::string_view name = member_name();
    in_hand(JSON_RESUME::BEFORE_MEMBER, key_at, JSON_EXPECTED::VALUE);
    try {
        const std::size_t value_at = m_value_at;
        if (past(value_at)) {
            fail_past();
        }
        if (!starts_value(m_buffer[value_at])) {
            fail(STOP{value_at, false, JSON_EXPECTED::VALUE, false});
        }
        if (m_buffer[value_at] == '[') {
            // Given out once its first element can start there.
            const std::size_t at = skip_blanks(value_at + 1);
            if (!past(at) && m_buffer[at] == ']') {
                m_element_at.reset();
                m_array_end = at + 1;
            } else {
                if (!past(at) && !starts_value(m_buffer[at])) {
                    fail(STOP{at, false, JSON_EXPECTED::VALUE, false});
                }
                m_element_at = at;
            }
            m_at = AT::ELEMENTS;
            JSON_SPLIT_MEMBER member{name, key_location, true,
                                     JSON_SPAN{simdjson::padded_string(), location_at(value_at)}};
            return member;
        }
        const std::size_t end = skip_value(value_at);
        m_past.m_in_object = true;
        if (end == RUNS_ON) {
            fail_past();
        }
        JSON_SPAN value = cut(value_at, end);
        if (!read_on_after_key(value_at, end)) {
            read_on_in_root(end);
        }
        return JSON_SPLIT_MEMBER{name, key_location, false, std::move(value)};
    } catch (const FAULT&) {
        fail_past();
    }
}

std::optional<JSON_SPAN> JSON_SPLITTER::next_element()
{
    if (m_at != AT::ELEMENTS) {
        return std::nullopt;
    }
    if (m_broken_at) {
        fail_broken();
    }
    m_colon_after.reset();
    if (!m_element_at) {
        m_at = AT::AFTER_ARRAY;
        return std::nullopt;
    }
    const std::size_t at = *m_element_at;
    drop_before(std::min(at, m_size));
    const std::size_t begin = *m_element_at;
    in_hand(JSON_RESUME::BEFORE_ELEMENT, std::min(begin, m_size), JSON_EXPECTED::VALUE);
    try {
        if (past(begin)) {
            fail_past();
        }
        const std::size_t end = skip_value(begin);
        m_past.m_expected = JSON_EXPECTED::ELEMENT_SEPARATOR;
        if (end == RUNS_ON) {
            fail_past();
        }
        // An object's bytes run to the next token, as the parser gives them.
        const std::size_t element_end = m_buffer[begin] == '{' ? skip_blanks(end) : end;
        JSON_SPAN element = cut(begin, element_end);
        m_follows = std::string_view();
        if (!read_on_after_key(begin, end)) {
            read_on_in_array(end);
            // What follows, up to the next element's first bracket: a read
            // that the parser's skip carries past the element's end goes on
            // there, as it would in place.
            std::size_t follows_end = m_array_end;
            if (m_element_at) {
                follows_end = std::min(*m_element_at, m_size);
                if (follows_end < m_size &&
                    (m_buffer[follows_end] == '{' || m_buffer[follows_end] == '[')) {
                    ++follows_end;
                }
            }
            m_follows = std::string_view(m_buffer.get() + element_end, follows_end - element_end);
        }
        return element;
    } catch (const FAULT&) {
        fail_past();
    }
}

bool JSON_SPLITTER::drop_blanks(std::size_t at)
{
    while (true) {
        while (at < m_size && is_blank(m_buffer[at])) {
            ++at;
        }
        at = drop_before(at);
        if (at < m_size) {
            return true;
        }
        if (!read_more()) {
            return false;
        }
    }
}

void JSON_SPLITTER::check_blanks_to_end(std::size_t at)
{
    if (!drop_blanks(at)) {
        return;
    }
    at = m_start;
    have(at + ECHO_ROOM);
    const JSON_TEXT text(m_buffer.get() + at, m_buffer.get() + at, m_buffer.get() + m_size,
                         location_at(at));
    text.fail_expected(m_buffer.get() + at, "the end of the text after the root object");
}

void JSON_SPLITTER::fail(STOP stop)
{
    // The bytes that the message may quote, past the stop.
    have((stop.m_past ? m_size : stop.m_at) + ECHO_ROOM);
    simdjson::ondemand::parser parser;
    const JSON_RESUME resume = m_resume;
    const std::size_t from = m_from;
    const std::string_view prefix = resume_prefix(resume);
    const TEXT_LOCATION location = m_from_location;
    while (true) {
        const bool whole_input = m_input_ended;
        const std::string_view bytes(m_buffer.get() + from, m_size - from);
        std::size_t input_size = whole_input ? bytes.size() : utf8_complete_length(bytes);
        std::optional<TEXT_FAULT> fault;
        std::string_view tail = END_MARK;
        std::string text_bytes;
        simdjson::ondemand::document document;
        while (true) {
            text_bytes.assign(prefix);
            text_bytes.append(bytes.substr(0, input_size));
            text_bytes.append(tail);
            text_bytes.resize(text_bytes.size() + simdjson::SIMDJSON_PADDING);
            const simdjson::error_code error =
                parser.iterate(text_bytes.data(), text_bytes.size() - simdjson::SIMDJSON_PADDING,
                               text_bytes.size())
                    .get(document);
            if (error == SUCCESS) {
                break;
            }
            if (error == simdjson::MEMALLOC) {
                throw std::bad_alloc();
            }
            const bool whole = whole_input && input_size == bytes.size();
            if (error == simdjson::UNCLOSED_STRING && !whole && tail == END_MARK) {
                tail = CLOSE_AND_END_MARK;
                continue;
            }
            fault = find_text_fault(bytes.substr(0, input_size), whole);
            if (!fault) {
                throw std::logic_error(fmt::format("simdjson refused a text without a fault: {}",
                                                   simdjson::error_message(error)));
            }
            input_size = fault->m_offset;
            tail = END_MARK;
        }
        const char* const input = text_bytes.data() + prefix.size();
        const JSON_TEXT text(text_bytes.data(), input, input + input_size, location);
        const bool whole = whole_input && input_size == bytes.size();
        const JSON_UNIT_CHECK check = check_first_unit(document, text, resume, whole);
        using OUTCOME = JSON_UNIT_CHECK::OUTCOME;
        const OUTCOME outcome = check.m_outcome;
        const char* const stop_at = stop.m_past || stop.m_at - from >= input_size
                                        ? text.input_end()
                                        : input + (stop.m_at - from);
        const JSON_EXPECTED expected =
            stop.m_in_object ? text.object_failure_at(stop_at) : stop.m_expected;
        // A failure is told once the text holds what its message quotes, so
        // that it reads the same however the input is read; a text that
        // ends at a fault quotes no further than the fault, whatever follows.
        const auto quoted_whole = [&](const char* at) {
            return whole_input || fault ||
                   static_cast<std::size_t>(text.input_end() - at) >= ECHO_ROOM;
        };
        if (outcome == OUTCOME::FAILS && quoted_whole(check.m_failed_at)) {
            text.fail_expected(check.m_failed_at, check.m_failure);
        }
        if (outcome == OUTCOME::WHOLE && !text.past_input(stop_at) && quoted_whole(stop_at)) {
            text.fail_expected(stop_at, expected);
        }
        if (outcome != OUTCOME::FAILS && fault) {
            text.fail_syntax(input + fault->m_offset, fault->m_reason);
        }
        if (outcome != OUTCOME::FAILS && whole) {
            text.fail_syntax(text.input_end(), text_ends_text(outcome == OUTCOME::ENDS
                                                                   ? check.m_expected
                                                                   : expected));
        }
        if (whole_input) {
            throw std::logic_error("the whole input read, and neither a value nor a failure");
        }
        // The value in hand runs on past what has been read.
        read_more();
        while (m_size - from < 2 * bytes.size() && read_more()) {
        }
    }
}

} // namespace pe_kv_host
