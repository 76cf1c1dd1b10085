#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "reference_host/json/json_path.h"
#include "reference_host/json/text_location.h"

namespace pe_kv_host {

// What a reader expected where a text stops being JSON.
enum class JSON_EXPECTED
{
    VALUE,
    MEMBER_NAME,
    COLON,
    MEMBER_SEPARATOR,
    ELEMENT_SEPARATOR,
};

// "a value", "',' or '}' after a member", ...
const char* expected_text(JSON_EXPECTED expected) noexcept;
// Why a text that ends there is not JSON: "the text ends where a value was
// expected", "the text ends inside an object", ...
const char* text_ends_text(JSON_EXPECTED expected) noexcept;

// Whether `token` is a number as JSON writes one. simdjson refuses a number
// beyond its range with the same error as a malformed one; this tells them
// apart.
bool is_json_number(std::string_view token) noexcept;

// A text that the parser reads: bytes of the input, from a known location
// on, maybe behind a few bytes of the reader's own (the brackets that let a
// window of the input start inside the root) and before others (the
// brackets that close it). It locates what the parser points at.
class JSON_TEXT
{
public:
    JSON_TEXT() = default;
    // The parsed text starts at `text_begin`; the input's bytes are
    // [input_begin, input_end), and input_begin is at `location`.
    JSON_TEXT(const char* text_begin, const char* input_begin, const char* input_end,
              TEXT_LOCATION location)
    noexcept
        : m_text_begin(text_begin), m_input_begin(input_begin), m_input_end(input_end),
          m_location(location)
    {}

    // The location of the byte at `at`; the reader's own bytes count as the
    // nearest byte of the input. Locating bytes front to back reads each
    // byte once: the text counts on from the byte it located last.
    TEXT_LOCATION location_of(const char* at) const noexcept;
    // Whether `at` points past the input's bytes, into the reader's own.
    bool past_input(const char* at) const noexcept { return at >= m_input_end; }
    const char* input_begin() const noexcept { return m_input_begin; }
    const char* input_end() const noexcept { return m_input_end; }

    // The token that starts at `at`, as a message quotes it: 'tru', '}',
    // "a string", or the end of the text.
    std::string token_at(const char* at) const;
    // Which of a member name, its colon or the separator after a member an
    // object lacks at `at`, told by what comes before.
    JSON_EXPECTED object_failure_at(const char* at) const noexcept;

    // Malformed JSON at `at`: "malformed JSON at column C: REASON".
    [[noreturn]] void fail_syntax(const char* at, std::string_view reason) const;
    // The same with the reason "expected X, found TOKEN".
    [[noreturn]] void fail_expected(const char* at, std::string_view expected) const;
    [[noreturn]] void fail_expected(const char* at, JSON_EXPECTED expected) const
    {
        fail_expected(at, expected_text(expected));
    }

private:
    const char* m_text_begin = nullptr;
    const char* m_input_begin = nullptr;
    const char* m_input_end = nullptr;
    TEXT_LOCATION m_location;
    mutable const char* m_located_at = nullptr;
    mutable TEXT_LOCATION m_located;
};

// Where a value or a key is, located only when a failure needs it.
class JSON_PLACE
{
public:
    JSON_PLACE(const JSON_TEXT& text, const char* at) noexcept : m_text(&text), m_at(at) {}
    explicit JSON_PLACE(TEXT_LOCATION location) noexcept : m_location(location) {}

    TEXT_LOCATION location() const noexcept
    {
        return m_text != nullptr ? m_text->location_of(m_at) : m_location;
    }

private:
    const JSON_TEXT* m_text = nullptr;
    const char* m_at = nullptr;
    TEXT_LOCATION m_location;
};

// The one way out of the JSON layer for a value that is not what the reader
// expected: a JSON_ERROR with the value's pointer and location.
[[noreturn]] void fail_at(const JSON_PATH& path, const JSON_PLACE& place, std::string problem);

} // namespace pe_kv_host
