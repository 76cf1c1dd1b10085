#include "reference_host/json/json_object_stream.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

#include <fmt/format.h>

#include "reference_host/json/readable_text.h"
#include "reference_host/json/text_fault.h"
#include "reference_host/json/utf8.h"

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

const char* current(simdjson::ondemand::document& document, const JSON_TEXT& text) noexcept
{
    const char* at = nullptr;
    return document.current_location().get(at) == SUCCESS ? at : text.input_end();
}

// The text of a scalar token, without the blanks after it.
std::string_view scalar_token(simdjson::ondemand::value& value) noexcept
{
    std::string_view token = value.raw_json_token();
    while (!token.empty() && is_blank(token.back())) {
        token.remove_suffix(1);
    }
    return token;
}

} // namespace

// The first pass over a window: walks the members and elements without
// reading them, and keeps the last place before which all is whole. A member
// or element is whole once the parser has passed over it to the next one,
// or to the bracket that closes it.
class JSON_OBJECT_STREAM::SCAN
{
public:
    SCAN(simdjson::ondemand::document& document, const JSON_TEXT& text, RESUME resume)
    noexcept : m_document(document), m_text(text), m_resume(resume)
    {
        m_boundary.m_resume = resume;
    }

    void run()
    {
        simdjson::ondemand::value root;
        simdjson::ondemand::object object;
        if (m_document.get_value().get(root) != SUCCESS ||
            root.get_object().get(object) != SUCCESS) {
            stop(m_text.input_begin(), JSON_EXPECTED::VALUE);
            return;
        }
        members(object);
    }

    BOUNDARY m_boundary;
    // Where the walk stopped before the end of the root, and what it
    // expected there.
    const char* m_stop = nullptr;
    JSON_EXPECTED m_expected = JSON_EXPECTED::VALUE;

private:
    bool stop(const char* at, JSON_EXPECTED expected) noexcept
    {
        m_stop = at;
        m_expected = expected;
        return false;
    }

    void keep(RESUME resume, const char* at) noexcept
    {
        m_boundary = BOUNDARY{resume, static_cast<std::size_t>(
                                          std::clamp(at, m_text.input_begin(), m_text.input_end()) -
                                          m_text.input_begin())};
    }

    bool members(simdjson::ondemand::object& object)
    {
        // A window that starts after a member or in an array starts with a
        // member of the stream's own.
        bool own = m_resume == RESUME::AFTER_MEMBER || m_resume == RESUME::BEFORE_ELEMENT;
        for (auto field_result : object) {
            simdjson::ondemand::field field;
            if (std::move(field_result).get(field) != SUCCESS) {
                const char* at = current(m_document, m_text);
                return stop(at, m_text.object_failure_at(at));
            }
            simdjson::ondemand::value value = field.value();
            if (own) {
                own = false;
                if (m_resume == RESUME::BEFORE_ELEMENT &&
                    !array_member(value, m_text.input_begin())) {
                    return false;
                }
                continue;
            }
            keep(RESUME::BEFORE_MEMBER, field.key().raw() - 1);
            const char* at = value.raw_json_token().data();
            json_type type{};
            if (m_text.past_input(at) || value.type().get(type) != SUCCESS) {
                return stop(at, JSON_EXPECTED::VALUE);
            }
            if (type == json_type::array && !array_member(value, at)) {
                return false;
            }
            // Any other value is passed over by the step to the next member.
        }
        keep(RESUME::AFTER_ROOT, current(m_document, m_text));
        return true;
    }

    bool array_member(simdjson::ondemand::value& value, const char* at)
    {
        simdjson::ondemand::array array;
        if (value.get_array().get(array) != SUCCESS) {
            return stop(at, JSON_EXPECTED::VALUE);
        }
        for (auto element_result : array) {
            simdjson::ondemand::value element;
            if (std::move(element_result).get(element) != SUCCESS) {
                return stop(current(m_document, m_text), JSON_EXPECTED::ELEMENT_SEPARATOR);
            }
            const char* element_at = element.raw_json_token().data();
            if (m_text.past_input(element_at)) {
                keep(RESUME::BEFORE_ELEMENT, element_at);
                return stop(element_at, JSON_EXPECTED::VALUE);
            }
            // The parser takes whatever follows a comma for an element, a
            // closing bracket too: no window may start there.
            json_type type{};
            if (element.type().get(type) != SUCCESS) {
                return stop(element_at, JSON_EXPECTED::VALUE);
            }
            keep(RESUME::BEFORE_ELEMENT, element_at);
        }
        keep(RESUME::AFTER_MEMBER, current(m_document, m_text));
        return true;
    }

    simdjson::ondemand::document& m_document;
    const JSON_TEXT& m_text;
    RESUME m_resume;
};

// For a window with nothing whole in it: reads every value of its first
// member or element, to find a malformed byte that the first pass passed
// over, or to learn that the window ends inside it, and what was expected
// there.
class JSON_OBJECT_STREAM::UNIT_CHECK
{
public:
    UNIT_CHECK(simdjson::ondemand::document& document, const JSON_TEXT& text, bool whole)
    noexcept : m_document(document), m_text(text), m_whole(whole)
    {}

    enum class OUTCOME
    {
        // The unit is whole and well-formed.
        WHOLE,
        // The window ends inside it, where m_expected was expected.
        ENDS,
        // A byte of it at m_failed_at is not what m_failure expected.
        FAILS,
    };

    OUTCOME run(RESUME resume)
    {
        try {
            unit(resume);
            return OUTCOME::WHOLE;
        } catch (const STOP& stop) {
            return stop.m_outcome;
        }
    }

    JSON_EXPECTED m_expected = JSON_EXPECTED::VALUE;
    const char* m_failed_at = nullptr;
    std::string_view m_failure;

private:
    struct STOP
    {
        OUTCOME m_outcome;
    };

    [[noreturn]] void fail(const char* at, std::string_view expected)
    {
        m_failed_at = at;
        m_failure = expected;
        throw STOP{OUTCOME::FAILS};
    }

    void unit(RESUME resume)
    {
        simdjson::ondemand::value root;
        simdjson::ondemand::object object;
        if (m_document.get_value().get(root) != SUCCESS ||
            root.get_object().get(object) != SUCCESS) {
            end_or_fail(m_text.input_begin(), JSON_EXPECTED::VALUE);
        }
        bool own = resume == RESUME::AFTER_MEMBER || resume == RESUME::BEFORE_ELEMENT;
        for (auto field_result : object) {
            simdjson::ondemand::field field;
            if (std::move(field_result).get(field) != SUCCESS) {
                const char* at = current(m_document, m_text);
                end_or_fail(at, m_text.object_failure_at(at));
            }
            if (!own) {
                member(field);
                return;
            }
            own = false;
            simdjson::ondemand::array array;
            if (resume == RESUME::AFTER_MEMBER || field.value().get_array().get(array) != SUCCESS) {
                continue;
            }
            for (auto element_result : array) {
                simdjson::ondemand::value element;
                if (std::move(element_result).get(element) != SUCCESS) {
                    end_or_fail(current(m_document, m_text), JSON_EXPECTED::ELEMENT_SEPARATOR);
                }
                value(element);
                return;
            }
            return;
        }
    }

    void member(simdjson::ondemand::field& field)
    {
        // Where the name is, asked before the name is unescaped, which uses it up.
        const char* const key_at = field.key().raw() - 1;
        std::string_view name;
        if (field.unescaped_key().get(name) != SUCCESS) {
            fail(key_at, "a member name with valid escapes");
        }
        simdjson::ondemand::value member_value = field.value();
        value(member_value);
    }

    void value(simdjson::ondemand::value& value)
    {
        const char* at = value.raw_json_token().data();
        json_type type{};
        if (m_text.past_input(at) || value.type().get(type) != SUCCESS) {
            end_or_fail(at, JSON_EXPECTED::VALUE);
        }
        switch (type) {
        case json_type::object: {
            simdjson::ondemand::object object;
            if (value.get_object().get(object) != SUCCESS) {
                end_or_fail(at, JSON_EXPECTED::VALUE);
            }
            for (auto field_result : object) {
                simdjson::ondemand::field field;
                if (std::move(field_result).get(field) != SUCCESS) {
                    const char* failed = current(m_document, m_text);
                    end_or_fail(failed, m_text.object_failure_at(failed));
                }
                member(field);
            }
            return;
        }
        case json_type::array: {
            simdjson::ondemand::array array;
            if (value.get_array().get(array) != SUCCESS) {
                end_or_fail(at, JSON_EXPECTED::VALUE);
            }
            for (auto element_result : array) {
                simdjson::ondemand::value element;
                if (std::move(element_result).get(element) != SUCCESS) {
                    end_or_fail(current(m_document, m_text), JSON_EXPECTED::ELEMENT_SEPARATOR);
                }
                this->value(element);
            }
            return;
        }
        case json_type::string: {
            const std::string_view token = value.raw_json_token();
            std::string_view text;
            if (value.get_string().get(text) != SUCCESS) {
                // A string that the window cuts short may end inside an escape.
                if (m_text.past_input(token.data() + token.size() - 1)) {
                    throw STOP{OUTCOME::ENDS};
                }
                fail(at, "a string with valid escapes");
            }
            return;
        }
        default: {
            const std::string_view token = scalar_token(value);
            if (!m_whole && m_text.past_input(token.data() + token.size())) {
                // A number or literal that the window may cut short.
                throw STOP{OUTCOME::ENDS};
            }
            const bool well_formed = type == json_type::number ? is_json_number(token)
                                     : type == json_type::null
                                         ? token == "null"
                                         : token == "true" || token == "false";
            if (!well_formed) {
                fail(at, expected_text(JSON_EXPECTED::VALUE));
            }
            return;
        }
        }
    }

    void end_or_fail(const char* at, JSON_EXPECTED expected)
    {
        if (m_text.past_input(at)) {
            m_expected = expected;
            throw STOP{OUTCOME::ENDS};
        }
        fail(at, expected_text(expected));
    }

    simdjson::ondemand::document& m_document;
    const JSON_TEXT& m_text;
    bool m_whole;
};

JSON_OBJECT_STREAM::JSON_OBJECT_STREAM(JSON_INPUT& input, std::string root, std::size_t window)
    : m_input(input), m_root_expected(std::move(root)), m_window(std::max<std::size_t>(window, 1))
{}

JSON_OBJECT_STREAM::~JSON_OBJECT_STREAM() = default;

const char* JSON_OBJECT_STREAM::prefix(RESUME resume) noexcept
{
    switch (resume) {
    case RESUME::BEFORE_MEMBER:
        return "{";
    case RESUME::AFTER_MEMBER:
        // The blank keeps the member's value from running on into the
        // input's first byte.
        return "{\"\":0 ";
    case RESUME::BEFORE_ELEMENT:
        return "{\"\":[";
    case RESUME::DOCUMENT:
    case RESUME::AFTER_ROOT:
        break;
    }
    return "";
}

const char* JSON_OBJECT_STREAM::suffix(RESUME resume) noexcept
{
    // Where a member or an element would come next, one of the stream's own
    // closes the text: the second pass knows it by its place, past the
    // input, and stops there.
    switch (resume) {
    case RESUME::BEFORE_MEMBER:
        return "\"\":0}";
    case RESUME::AFTER_MEMBER:
        return "}";
    case RESUME::BEFORE_ELEMENT:
        return "0]}";
    case RESUME::DOCUMENT:
    case RESUME::AFTER_ROOT:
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
    return m_parser
        .iterate(text, before_size + input_size + tail.size(),
                 m_capacity - (PREFIX_ROOM - before_size))
        .get(document);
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

JSON_OBJECT_STREAM::BOUNDARY JSON_OBJECT_STREAM::find_boundary()
{
    if (m_resume == RESUME::DOCUMENT) {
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
        SCAN scan(document, text, m_resume);
        scan.run();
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
        UNIT_CHECK check(document, text, whole);
        const UNIT_CHECK::OUTCOME outcome = check.run(m_resume);
        restore_suffix();
        // A failure is told once the window holds what its message quotes,
        // so that it reads the same however the input is cut.
        const auto quoted_whole = [&](const char* at) {
            return whole_input || static_cast<std::size_t>(text.input_end() - at) >= ECHO_ROOM;
        };
        if (outcome == UNIT_CHECK::OUTCOME::FAILS && quoted_whole(check.m_failed_at)) {
            text.fail_expected(check.m_failed_at, check.m_failure);
        }
        if (outcome == UNIT_CHECK::OUTCOME::WHOLE && !text.past_input(scan.m_stop) &&
            quoted_whole(scan.m_stop)) {
            text.fail_expected(scan.m_stop, scan.m_expected);
        }
        if (outcome != UNIT_CHECK::OUTCOME::FAILS && fault) {
            text.fail_syntax(text.input_begin() + fault->m_offset, fault->m_reason);
        }
        if (outcome != UNIT_CHECK::OUTCOME::FAILS && whole) {
            text.fail_syntax(text.input_end(), text_ends_text(outcome == UNIT_CHECK::OUTCOME::ENDS
                                                                  ? check.m_expected
                                                                  : scan.m_expected));
        }
        if (whole_input) {
            throw std::logic_error("the whole input read, and neither a value nor a failure");
        }
        m_window *= 2;
    }
}

void JSON_OBJECT_STREAM::open_window(BOUNDARY end)
{
    if (parse(end.m_offset, suffix(end.m_resume), m_document) != SUCCESS) {
        throw std::logic_error("simdjson refused a window that it had accepted");
    }
    m_text = text_of(end.m_offset);
    m_end = end;
    m_open = true;
    simdjson::ondemand::value root;
    if (m_document.get_value().get(root) != SUCCESS || root.get_object().get(m_root) != SUCCESS ||
        m_root.begin().get(m_member) != SUCCESS || m_root.end().get(m_member_end) != SUCCESS) {
        throw std::logic_error("the window's root is not an object");
    }
    m_member_taken = false;
    if (m_resume != RESUME::AFTER_MEMBER && m_resume != RESUME::BEFORE_ELEMENT) {
        return;
    }
    // The window starts with a member of the stream's own: past it, or into
    // its array.
    simdjson::ondemand::field field;
    if ((*m_member).get(field) != SUCCESS) {
        throw std::logic_error("the window's own member is missing");
    }
    m_member_taken = true;
    if (m_resume == RESUME::BEFORE_ELEMENT) {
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
    if (m_resume == RESUME::AFTER_ROOT) {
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
            if (m_end.m_resume == RESUME::AFTER_ROOT) {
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
            const char* at = current(m_document, m_text);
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
            m_text.fail_expected(current(m_document, m_text), JSON_EXPECTED::ELEMENT_SEPARATOR);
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

} // namespace pe_kv_host
