#pragma once

#include <string_view>

#include <simdjson.h>

#include "reference_host/json/json_text.h"

namespace pe_kv_host {

// Where the value in hand starts, when a text stops being JSON: the bytes
// that go in front of it, for it to be read as it stands in the text.
enum class JSON_RESUME
{
    // At the root object's opening bracket: its first member.
    DOCUMENT,
    // At a member's name.
    BEFORE_MEMBER,
    // After an array member, which is done with: the member after it.
    AFTER_MEMBER,
    // At an element of an array member.
    BEFORE_ELEMENT,
};

// The bytes in front of a value in hand that restore the root object (and
// the array) around it.
const char* resume_prefix(JSON_RESUME resume) noexcept;

// Where the parser is in `text`: its end once it has passed the last token.
inline const char* json_current(simdjson::ondemand::document& document,
                                const JSON_TEXT& text) noexcept
{
    const char* at = nullptr;
    return document.current_location().get(at) == simdjson::SUCCESS ? at : text.input_end();
}

// What the first member or element of a text is.
struct JSON_UNIT_CHECK
{
    enum class OUTCOME
    {
        // Whole and well-formed.
        WHOLE,
        // The text ends inside it, where m_expected was expected.
        ENDS,
        // Its byte at m_failed_at is not what m_failure names.
        FAILS,
    };

    OUTCOME m_outcome = OUTCOME::WHOLE;
    JSON_EXPECTED m_expected = JSON_EXPECTED::VALUE;
    const char* m_failed_at = nullptr;
    std::string_view m_failure;
};

// For a text that stops being JSON in or right after its first member or
// element: reads every value of it, to find a malformed byte that a pass
// over its brackets passed over, or to learn that the text ends inside it.
// `document` holds `text`, which starts as `resume` says; `whole`: the text
// holds the rest of the input, so that nothing in it is cut short.
JSON_UNIT_CHECK check_first_unit(simdjson::ondemand::document& document, const JSON_TEXT& text,
                                 JSON_RESUME resume, bool whole);

} // namespace pe_kv_host
