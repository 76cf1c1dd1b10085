/*
 * Turns a place where reading JSON went wrong into a message and throws it as a JSON_ERROR.
 * fail_expected() quotes the token found there through token_at() and hands the reason to
 * fail_syntax(), which adds the location from location_of(); fail_at() instead reports a value by
 * its path. object_failure_at() and is_json_number() look at the bytes alone to tell one kind of
 * failure from another.
 */
#include "reference_host/json/json_text.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include <fmt/format.h>

#include "reference_host/json/json_error.h"
#include "reference_host/text/readable_text.h"

namespace pe_kv_host {

namespace {

bool ends_token(char c) noexcept
{
    return c == '\0' || std::strchr(" \t\r\n,:[]{}\"", c) != nullptr;
}

bool is_blank(char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

const char* expected_text(JSON_EXPECTED expected) noexcept
{
    switch (expected) {
    case JSON_EXPECTED::VALUE:
        return "a value";
    case JSON_EXPECTED::MEMBER_NAME:
        return "a member name, a string";
    case JSON_EXPECTED::COLON:
        return "':' after a member name";
    case JSON_EXPECTED::MEMBER_SEPARATOR:
        return "',' or '}' after a member";
    case JSON_EXPECTED::ELEMENT_SEPARATOR:
        return "',' or ']' after an array element";
    }
    return "?";
}

const char* text_ends_text(JSON_EXPECTED expected) noexcept
{
    switch (expected) {
    case JSON_EXPECTED::VALUE:
        return "the text ends where a value was expected";
    case JSON_EXPECTED::MEMBER_NAME:
        return "the text ends where a member name was expected";
    case JSON_EXPECTED::COLON:
        return "the text ends after a member name";
    case JSON_EXPECTED::MEMBER_SEPARATOR:
        return "the text ends inside an object";
    case JSON_EXPECTED::ELEMENT_SEPARATOR:
        return "the text ends inside an array";
    }
    return "?";
}

// `at` moves past one part of the number after another, and the token passes only if that uses it
// up: in 01 the zero is taken alone, `at` stays at 1 of 2 and the result is false. An empty token,
// +1 and 1. are refused for want of a digit.
bool is_json_number(std::string_view token) noexcept
{
    std::size_t at = 0;
    const auto digits = [&] {
        const std::size_t start = at;
        while (at < token.size() && std::isdigit(static_cast<unsigned char>(token[at]))) {
            ++at;
        }
        return at > start;
    };
    if (at < token.size() && token[at] == '-') {
        ++at;
    }
    if (at < token.size() && token[at] == '0') {
        ++at;
    } else if (!digits()) {
        return false;
    }
    if (at < token.size() && token[at] == '.') {
        ++at;
        if (!digits()) {
            return false;
        }
    }
    if (at < token.size() && (token[at] == 'e' || token[at] == 'E')) {
        ++at;
        if (at < token.size() && (token[at] == '+' || token[at] == '-')) {
            ++at;
        }
        if (!digits()) {
            return false;
        }
    }
    return at == token.size();
}

TEXT_LOCATION JSON_TEXT::location_of(const char* at) const noexcept
{
    const char* const clamped = std::clamp(at, m_input_begin, m_input_end);
    // Counting goes on from the last located byte unless that lies beyond this one: after offset
    // 100, offset 130 costs 30 bytes, while offset 50 is counted anew from m_input_begin. This
    // const method writes the remembered place, so two threads must not share one JSON_TEXT
    // unguarded.
    const bool on_from_last = m_located_at != nullptr && m_located_at <= clamped;
    const char* const from = on_from_last ? m_located_at : m_input_begin;
    m_located = (on_from_last ? m_located : m_location)
                    .after(std::string_view(from, static_cast<std::size_t>(clamped - from)));
    m_located_at = clamped;
    return m_located;
}

std::string JSON_TEXT::token_at(const char* at) const
{
    if (at < m_input_begin || at >= m_input_end) {
        return "the end of the text";
    }
    const char* end = at + 1;
    // Far enough for the echo, which cuts it.
    const auto room = [&] {
        return end < m_input_end && static_cast<std::size_t>(end - at) < 4 * READABLE_TEXT_LIMIT;
    };
    if (*at == '"') {
        while (room() && *end != '"') {
            // An escape is passed as two bytes so that an escaped quote does not end the string. A
            // backslash that is the input's last byte counts as one, which keeps `end` within the
            // input.
            end += *end == '\\' && end + 1 < m_input_end ? 2 : 1;
        }
        end = std::min(end, m_input_end);
        return fmt::format("\"{}\"", readable_text(std::string_view(
                                         at + 1, static_cast<std::size_t>(end - at - 1))));
    }
    // A delimiter or a blank is quoted as that single byte; any other token runs on to the next
    // delimiter.
    if (!ends_token(*at)) {
        while (room() && !ends_token(*end)) {
            ++end;
        }
    }
    return fmt::format("'{}'",
                       readable_text(std::string_view(at, static_cast<std::size_t>(end - at))));
}

JSON_EXPECTED JSON_TEXT::object_failure_at(const char* at) const noexcept
{
    // What comes before the offending token tells what it should have been:
    // after '{' or ',' a member name; after a member name its colon; after
    // a value the separator.
    const auto last_before = [this](const char* from) {
        // The bound is m_text_begin, not m_input_begin, so that brackets the reader put in front
        // count as what comes before.
        while (from > m_text_begin && is_blank(from[-1])) {
            --from;
        }
        return from > m_text_begin ? from - 1 : nullptr;
    };
    const char* previous = last_before(std::min(at, m_input_end));
    if (previous == nullptr || *previous == '{' || *previous == ',') {
        return JSON_EXPECTED::MEMBER_NAME;
    }
    if (*previous != '"') {
        return JSON_EXPECTED::MEMBER_SEPARATOR;
    }
    // The string that ends there: a member name when '{' or ',' precedes it.
    for (const char* quote = previous - 1; quote >= m_text_begin; --quote) {
        if (*quote != '"') {
            continue;
        }
        const char* escape = quote;
        while (escape > m_text_begin && escape[-1] == '\\') {
            --escape;
        }
        // An even number of backslashes leaves the quote unescaped, so it opens the string; an odd
        // number makes it part of the string. In {"a" 1 the quote before a follows {, so the colon
        // is lacking; in {"a":"b" "c" the quote before b follows a colon, so the separator is.
        if ((quote - escape) % 2 == 0) {
            const char* before = last_before(quote);
            return before == nullptr || *before == '{' || *before == ','
                       ? JSON_EXPECTED::COLON
                       : JSON_EXPECTED::MEMBER_SEPARATOR;
        }
    }
    return JSON_EXPECTED::MEMBER_SEPARATOR;
}

void JSON_TEXT::fail_syntax(const char* at, std::string_view reason) const
{
    const TEXT_LOCATION location = location_of(at);
    throw JSON_ERROR(std::nullopt, location,
                     fmt::format("malformed JSON at column {}: {}", location.m_column, reason));
}

void JSON_TEXT::fail_expected(const char* at, std::string_view expected) const
{
    fail_syntax(at, fmt::format("expected {}, found {}", expected, token_at(at)));
}

void fail_at(const JSON_PATH& path, const JSON_PLACE& place, std::string problem)
{
    // The place is located only now, so a JSON_TEXT that `place` points to must still be alive.
    throw JSON_ERROR(path.pointer(), place.location(), std::move(problem));
}

} // namespace pe_kv_host
