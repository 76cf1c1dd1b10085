#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace pe_kv_host {

// A byte at which a text stops being JSON whatever follows it.
struct TEXT_FAULT
{
    std::size_t m_offset = 0;
    // Why, as a message gives it after "malformed JSON at column C: ".
    std::string m_reason;
};

// The first fault in `text`, a text that starts outside any string, of the
// kinds that simdjson's first stage refuses for a whole text without saying
// where: a byte that is not UTF-8, a control character inside a string, and,
// when `text` is the rest of the input (`whole`), a string that it never
// closes. None if `text` has none of them.
std::optional<TEXT_FAULT> find_text_fault(std::string_view text, bool whole);

} // namespace pe_kv_host
