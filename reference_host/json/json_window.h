// What the object stream's passes over a window share: how a window starts,
// where the next may start, and what a parser's position says.
#pragma once

#include <cstddef>
#include <string_view>

#include <simdjson.h>

#include "reference_host/json/json_text.h"

namespace pe_kv_host {

// How a window of the input starts, and so the bytes of the stream's own in
// front of it that restore the root object (and the array) around it.
enum class JSON_RESUME
{
    // At the start of the input.
    DOCUMENT,
    // In the root object, before a member.
    BEFORE_MEMBER,
    // In the root object, after a member (an array member, just closed).
    AFTER_MEMBER,
    // In an array member, before an element.
    BEFORE_ELEMENT,
    // After the root object.
    AFTER_ROOT,
};

// A place in a window where the next window may start.
struct JSON_BOUNDARY
{
    JSON_RESUME m_resume = JSON_RESUME::DOCUMENT;
    // Bytes of the window before it.
    std::size_t m_offset = 0;
};

// Whether a window that starts so begins with a member of the stream's own.
inline bool starts_with_own_member(JSON_RESUME resume) noexcept
{
    return resume == JSON_RESUME::AFTER_MEMBER || resume == JSON_RESUME::BEFORE_ELEMENT;
}

// Where the parser is in `text`: its end once it has passed the last token.
inline const char* json_current(simdjson::ondemand::document& document,
                                const JSON_TEXT& text) noexcept
{
    const char* at = nullptr;
    return document.current_location().get(at) == simdjson::SUCCESS ? at : text.input_end();
}

} // namespace pe_kv_host
