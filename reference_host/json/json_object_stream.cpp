#include "reference_host/json/json_object_stream.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

#include <fmt/format.h>

#include "reference_host/json/json_unit_check.h"
#include "reference_host/json/json_window_scan.h"
#include "reference_host/json/text_fault.h"
#include "reference_host/text/readable_text.h"
#include "reference_host/text/utf8.h"

namespace pe_kv_host {

namespace {

using simdjson::SUCCESS;
using simdjson::ondemand::json_type;

// Room before the window for the stream's own bytes, and after it for the
// bytes that end a text and the parser's padding.
constexpr std::size_t PREFIX_ROOM = 8;
constexpr std::size_t TAIL_ROOM = 8 + simdjson::SIMDJSON_PADDING;

// What the first pass puts after the window: a token that no value can be,
// so that whatever the window cuts off fails there, and nowhere before. A
// window that ends inside a string has the string closed first.
constexpr std::string_view END_MARK = " \x01";
constexpr std::string_view CLOSE_AND_END_MARK = " \" \x01";

// The bytes after a failure that its message may quote.
constexpr std::size_t ECHO_ROOM = 4 * READABLE_TEXT_LIMIT;

bool is_blank(char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

JSON_OBJECT_STREAM::JSON_OBJECT_STREAM(JSON_INPUT& input, std::string root, std::size_t window)
    : m_input(input), m_root_expected(std::move(root)), m_window(std::max<std::size_t>(window, 1))
{}

JSON_OBJECT_STREAM::~JSON_OBJECT_STREAM() = default;

const char* JSON_OBJECT_STREAM::prefix(JSON_RESUME resume) noexcept
{
    switch (resume) {
    case JSON_RESUME::BEFORE_MEMBER:
        return "{";
    case JSON_RESUME::AFTER_MEMBER:
        // The blank keeps the member's value from running on into the
        // input's first byte.
        return "{\"\":0 ";
    case JSON_RESUME::BEFORE_ELEMENT:
        return "{\"\":[";
    case JSON_RESUME::DOCUMENT:
    case JSON_RESUME::AFTER_ROOT:
        break;
    }
    return "";
}

const char* JSON_OBJECT_STREAM::suffix(JSON_RESUME resume) noexcept
{
    // Where a member or an element would come next, one of the stream's own
    // closes the text: the second pass knows it by its place, past the
    // input, and stops there.
    switch (resume) {
    case JSON_RESUME::BEFORE_MEMBER:
        return "\"\":0}";
    case JSON_RESUME::AFTER_MEMBER:
        return "}";
    case JSON_RESUME::BEFORE_ELEMENT:
        return "0]}";
    case JSON_RESUME::DOCUMENT:
    case JSON_RESUME::AFTER_ROOT:
        break;
    }
    return "";
}

void JSON_OBJECT_STREAM::fill(std::size_t bytes)
{
    if (PREFIX_ROOM + bytes + TAIL_ROOM > m_capacity) {
        const std::size_t capacity = PREFIX_ROOM + bytes + TAIL_ROOM;
        std::unique_ptr<char[]> buffer(new char[capacity]);
        if (m_size != 0) {
            std::memcpy(buffer.get() + PREFIX_ROOM, m_buffer.get() + PREFIX_ROOM, m_size);
        }
        m_buffer = std::move(buffer);
        m_capacity = capacity;
    }
    while (m_size < bytes && !m_input_ended) {
        const std::size_t count =
            m_input.read(m_buffer.get() + PREFIX_ROOM + m_size, bytes - m_size);
        m_size += count;
        m_input_ended = count == 0;
    }
}

void JSON_OBJECT_STREAM::consume(std::size_t bytes) noexcept
{
    char* const input = m_buffer.get() + PREFIX_ROOM;
    m_location = m_location.after(std::string_view(input, bytes));
    std::memmove(input, input + bytes, m_size - bytes);
    m_size -= bytes;
}

JSON_TEXT JSON_OBJECT_STREAM::text_of(std::size_t input_size) const noexcept
{
    const char* const input = m_buffer.get() + PREFIX_ROOM;
    return JSON_TEXT(input - std::strlen(prefix(m_resume)), input, input + input_size, m_location);
}

simdjson::error_code JSON_OBJECT_STREAM::parse(std::size_t input_size, std::string_view tail,
                                               simdjson::ondemand::document& document)
{
    restore_suffix();
    const char* const before = prefix(m_resume);
    const std::size_t before_size = std::strlen(before);
    char* const input = m_buffer.get() + PREFIX_ROOM;
    char* const text = input - before_size;
    std::memcpy(text, before, before_size);
    // The bytes that the tail covers may be the next window's.
    m_saved_at = input_size;
    m_saved_size = std::min(tail.size(), m_size > input_size ? m_size - input_size : 0);
    std::memcpy(m_saved.data(), input + input_size, m_saved_size);
    std::memcpy(input + input_size, tail.data(), tail.size());
    const simdjson::error_code error = m_parser
                                           .iterate(text, before_size + input_size + tail.size(),
                                                    m_capacity - (PREFIX_ROOM - before_size))
                                           .get(document);
    // The parser's index of a large window may not fit: that is the
    // system's failure, not the text's.
    if (error == simdjson::MEMALLOC) {
        throw std::bad_alloc();
    }
    return error;
}

void JSON_OBJECT_STREAM::restore_suffix() noexcept
{
    if (m_saved_size == 0) {
        return;
    }
    std::memcpy(m_buffer.get() + PREFIX_ROOM + m_saved_at, m_saved.data(), m_saved_size);
    m_saved_size = 0;
}

void JSON_OBJECT_STREAM::check_root_start()
{
    // Blanks before the root are read past, however many.
    while (true) {
        fill(m_window);
        const char* const input = m_buffer.get() + PREFIX_ROOM;
        const char* at = std::find_if_not(input, input + m_size, is_blank);
        consume(static_cast<std::size_t>(at - input));
        if (m_size != 0 || m_input_ended) {
            break;
        }
    }
    m_root_location = m_location;
    if (m_size != 0 && m_buffer[PREFIX_ROOM] == '{') {
        return;
    }
    // What the root is instead, whole as a message quotes it.
    fill(std::max(m_window, ECHO_ROOM));
    const JSON_TEXT text = text_of(m_size);
    const char* const at = text.input_begin();
    if (m_size == 0) {
        text.fail_syntax(at, text_ends_text(JSON_EXPECTED::VALUE));
    }
    std::string found;
    if (*at == '[') {
        found = "an array";
    } else if (*at == '"') {
        found = "a string";
    } else {
        const char* end = at;
        while (end < text.input_end() && !is_blank(*end) &&
               std::strchr(",:[]{}\"", *end) == nullptr) {
            ++end;
        }
        const std::string_view token(at, static_cast<std::size_t>(end - at));
        if (!is_json_number(token) && token != "true" && token != "false" && token != "null") {
            text.fail_expected(at, JSON_EXPECTED::VALUE);
        }
        found = readable_text(token);
    }
    fail_at(m_root_path, JSON_PLACE(m_root_location),
            fmt::format("expected {}, found {}", m_root_expected, found));
}

JSON_BOUNDARY JSON_OBJECT_STREAM::find_boundary()
{
    if (m_resume == JSON_RESUME::DOCUMENT) {
        check_root_start();
    }
    while (true) {
        fill(m_window);
        const bool whole_input = m_input_ended;
        std::size_t input_size =
            whole_input
                ? m_size
                : utf8_complete_length(std::string_view(m_buffer.get() + PREFIX_ROOM, m_size));
        std::optional<TEXT_FAULT> fault;
        std::string_view tail = END_MARK;
        simdjson::ondemand::document document;
        while (const simdjson::error_code error = parse(input_size, tail, document)) {
            const bool whole = whole_input && input_size == m_size;
            if (error == simdjson::UNCLOSED_STRING && !whole && tail == END_MARK) {
                // The window cuts a string in two.
                tail = CLOSE_AND_END_MARK;
                continue;
            }
            // A byte that is not JSON: the window ends before it, so that
            // what comes before is read first.
            fault =
                find_text_fault(std::string_view(m_buffer.get() + PREFIX_ROOM, input_size), whole);
            if (!fault) {
                throw std::logic_error(fmt::format("simdjson refused a text without a fault: {}",
                                                   simdjson::error_message(error)));
            }
            input_size = fault->m_offset;
            tail = END_MARK;
        }
        const JSON_TEXT text = text_of(input_size);
        const JSON_WINDOW_SCAN scan = scan_window(document, text, m_resume);
        if (scan.m_boundary.m_offset > 0) {
            restore_suffix();
            return scan.m_boundary;
        }
        // Nothing in the window is whole: its first member or element is
        // malformed, or larger than the window.
        const bool whole = whole_input && input_size == m_size;
        if (parse(input_size, tail, document) != SUCCESS) {
            throw std::logic_error("simdjson refused a text that it had accepted");
        }
        const JSON_UNIT_CHECK check = check_first_unit(document, text, m_resume, whole);
        using OUTCOME = JSON_UNIT_CHECK::OUTCOME;
        const OUTCOME outcome = check.m_outcome;
        restore_suffix();
        // A failure is told once the window holds what its message quotes,
        // so that it reads the same however the input is cut.
        const auto quoted_whole = [&](const char* at) {
            return whole_input || static_cast<std::size_t>(text.input_end() - at) >= ECHO_ROOM;
        };
        if (outcome == OUTCOME::FAILS && quoted_whole(check.m_failed_at)) {
            text.fail_expected(check.m_failed_at, check.m_failure);
        }
        if (outcome == OUTCOME::WHOLE && !text.past_input(scan.m_stop) &&
            quoted_whole(scan.m_stop)) {
            text.fail_expected(scan.m_stop, scan.m_expected);
        }
        if (outcome != OUTCOME::FAILS && fault) {
            text.fail_syntax(text.input_begin() + fault->m_offset, fault->m_reason);
        }
        if (outcome != OUTCOME::FAILS && whole) {
            text.fail_syntax(
                text.input_end(),
                text_ends_text(outcome == OUTCOME::ENDS ? check.m_expected : scan.m_expected));
        }
        if (whole_input) {
            throw std::logic_error("the whole input read, and neither a value nor a failure");
        }
        m_window *= 2;
    }
}

void JSON_OBJECT_STREAM::open_window(JSON_BOUNDARY end)
{
    if (parse(end.m_offset, suffix(end.m_resume), m_document) != SUCCESS) {
        throw std::logic_error("simdjson refused a window that it had accepted");
    }
    m_text = text_of(end.m_offset);
    m_located_at = m_text.input_begin();
    m_located = m_location;
    m_end = end;
    m_open = true;
    simdjson::ondemand::value root;
    if (m_document.get_value().get(root) != SUCCESS || root.get_object().get(m_root) != SUCCESS ||
        m_root.begin().get(m_member) != SUCCESS || m_root.end().get(m_member_end) != SUCCESS) {
        throw std::logic_error("the window's root is not an object");
    }
    m_member_taken = false;
    if (m_resume != JSON_RESUME::AFTER_MEMBER && m_resume != JSON_RESUME::BEFORE_ELEMENT) {
        return;
    }
    // The window starts with a member of the stream's own: past it, or into
    // its array.
    simdjson::ondemand::field field;
    if ((*m_member).get(field) != SUCCESS) {
        throw std::logic_error("the window's own member is missing");
    }
    m_member_taken = true;
    if (m_resume == JSON_RESUME::BEFORE_ELEMENT) {
        m_array_value = field.value();
        start_array();
    }
}

void JSON_OBJECT_STREAM::start_array()
{
    if (m_array_value.get_array().get(m_array) != SUCCESS ||
        m_array.begin().get(m_element) != SUCCESS || m_array.end().get(m_element_end) != SUCCESS) {
        m_text.fail_expected(m_array_value.raw_json_token().data(), JSON_EXPECTED::VALUE);
    }
    m_array_started = true;
    m_element_taken = false;
}

void JSON_OBJECT_STREAM::refill()
{
    if (m_open) {
        restore_suffix();
        consume(m_end.m_offset);
        m_resume = m_end.m_resume;
        m_open = false;
    }
    if (m_resume == JSON_RESUME::AFTER_ROOT) {
        check_blanks_to_end();
        return;
    }
    open_window(find_boundary());
}

void JSON_OBJECT_STREAM::check_blanks_to_end()
{
    while (true) {
        fill(m_window);
        const char* const input = m_buffer.get() + PREFIX_ROOM;
        const char* at = std::find_if_not(input, input + m_size, is_blank);
        if (at != input + m_size) {
            text_of(m_size).fail_expected(at, "the end of the text after the root object");
        }
        consume(m_size);
        if (m_input_ended) {
            m_at = AT::END;
            return;
        }
    }
}

std::optional<JSON_MEMBER> JSON_OBJECT_STREAM::next_member()
{
    while (m_at == AT::ELEMENTS) {
        next_element();
    }
    if (!m_open && m_at != AT::END) {
        refill();
    }
    while (m_at != AT::END) {
        if (m_member_taken) {
            ++m_member;
            m_member_taken = false;
        }
        if (!(m_member != m_member_end)) {
            if (m_end.m_resume == JSON_RESUME::AFTER_ROOT) {
                restore_suffix();
                consume(m_end.m_offset);
                m_open = false;
                check_blanks_to_end();
                break;
            }
            refill();
            continue;
        }
        simdjson::ondemand::field field;
        if ((*m_member).get(field) != SUCCESS) {
            const char* at = json_current(m_document, m_text);
            m_text.fail_expected(at, m_text.object_failure_at(at));
        }
        m_member_taken = true;
        const char* const key_at = field.key().raw() - 1;
        if (m_text.past_input(key_at)) {
            // The stream's own member: the window ends before it.
            refill();
            continue;
        }
        std::string_view name;
        if (field.unescaped_key().get(name) != SUCCESS) {
            m_text.fail_expected(key_at, "a member name with valid escapes");
        }
        simdjson::ondemand::value value = field.value();
        json_type type{};
        const bool is_array = value.type().get(type) == SUCCESS && type == json_type::array;
        if (is_array) {
            m_array_key.assign(name);
            m_member_path = m_root_path.key(m_array_key);
            m_array_value = value;
            m_array_started = false;
            m_element_index = 0;
            m_at = AT::ELEMENTS;
        } else {
            m_member_path = m_root_path.key(name);
        }
        const JSON_VALUE member_value(value, m_member_path, m_text);
        return JSON_MEMBER{JSON_KEY{name, JSON_PLACE(m_text, key_at)},
                           is_array ? JSON_VALUE::streamed(member_value) : member_value, is_array};
    }
    return std::nullopt;
}

std::optional<JSON_VALUE> JSON_OBJECT_STREAM::next_element()
{
    if (m_at != AT::ELEMENTS) {
        return std::nullopt;
    }
    if (!m_array_started) {
        start_array();
    }
    while (true) {
        if (m_element_taken) {
            ++m_element;
            m_element_taken = false;
        }
        if (!(m_element != m_element_end)) {
            m_at = AT::MEMBERS;
            return std::nullopt;
        }
        simdjson::ondemand::value element;
        if ((*m_element).get(element) != SUCCESS) {
            m_text.fail_expected(json_current(m_document, m_text),
                                 JSON_EXPECTED::ELEMENT_SEPARATOR);
        }
        m_element_taken = true;
        if (m_text.past_input(element.raw_json_token().data())) {
            // The stream's own element: the window ends before it.
            refill();
            continue;
        }
        m_element_path = m_member_path.index(m_element_index++);
        return JSON_VALUE(element, m_element_path, m_text);
    }
}

TEXT_LOCATION JSON_OBJECT_STREAM::element_location(const char* at) noexcept
{
    if (at < m_located_at || m_text.past_input(at)) {
        return m_text.location_of(at);
    }
    m_located = m_located.after(
        std::string_view(m_located_at, static_cast<std::size_t>(at - m_located_at)));
    m_located_at = at;
    return m_located;
}

} // namespace pe_kv_host
