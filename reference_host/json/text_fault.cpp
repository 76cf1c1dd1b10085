#include "reference_host/json/text_fault.h"

#include <fmt/format.h>

#include "reference_host/text/utf8.h"

namespace pe_kv_host {

std::optional<TEXT_FAULT> find_text_fault(std::string_view text, bool whole)
{
    bool in_string = false;
    std::size_t string_start = 0;
    for (std::size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte >= 0x80) {
            const std::size_t length = utf8_sequence_length(text.substr(at));
            if (length == 0) {
                return TEXT_FAULT{at,
                                  fmt::format("expected UTF-8 text, found byte 0x{:02X}", byte)};
            }
            at += length;
            continue;
        }
        if (in_string && byte < 0x20) {
            return TEXT_FAULT{at, fmt::format("expected a control character in a string to be "
                                              "escaped, found byte 0x{:02X}",
                                              byte)};
        }
        if (byte == '"') {
            in_string = !in_string;
            string_start = at;
        } else if (byte == '\\') {
            // As the parser's first stage takes it, a backslash escapes the
            // next byte outside strings too: a quote there opens none.
            // The escaped character belongs to the string, whatever it is;
            // a control character or a byte of UTF-8 is still looked at.
            const auto next = at + 1 < text.size() ? static_cast<unsigned char>(text[at + 1]) : 0;
            if (next >= 0x20 && next < 0x80) {
                ++at;
            }
        }
        ++at;
    }
    if (in_string && whole) {
        return TEXT_FAULT{string_start, "the text ends inside a string"};
    }
    return std::nullopt;
}

} // namespace pe_kv_host
