#pragma once

#include <string_view>

#include <simdjson.h>

#include "reference_host/json/json_text.h"
#include "reference_host/json/json_window.h"

namespace pe_kv_host {

// What the first member or element of a window is.
struct JSON_UNIT_CHECK
{
    enum class OUTCOME
    {
        // Whole and well-formed.
        WHOLE,
        // The window ends inside it, where m_expected was expected.
        ENDS,
        // Its byte at m_failed_at is not what m_failure names.
        FAILS,
    };

    OUTCOME m_outcome = OUTCOME::WHOLE;
    JSON_EXPECTED m_expected = JSON_EXPECTED::VALUE;
    const char* m_failed_at = nullptr;
    std::string_view m_failure;
};

// For a window that holds nothing whole: reads every value of its first
// member or element, to find a malformed byte that the first pass passed
// over, or to learn that the window ends inside it. `whole`: the window
// holds the rest of the input, so that nothing in it is cut short.
JSON_UNIT_CHECK check_first_unit(simdjson::ondemand::document& document, const JSON_TEXT& text,
                                 JSON_RESUME resume, bool whole);

} // namespace pe_kv_host
