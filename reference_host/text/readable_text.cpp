/*
 * Makes text fit to print by replacing control, malformed and deceptive characters with visible
 * escapes. Both public functions step through the text one UTF-8 character at a time and share
 * append_escape(); readable_text() also escapes quotes and backslashes and stops at a limit, while
 * without_controls() does neither.
 */
#include "reference_host/text/readable_text.h"

#include <cstdint>

#include <fmt/format.h>

#include "reference_host/text/utf8.h"

namespace pe_kv_host {

namespace {

// Appends the escape of the character of `length` bytes at the start of
// `text`, if it needs one, and returns whether it did.
bool append_escape(std::string& shown, std::string_view text, std::size_t length)
{
    // The text must not be empty; both callers pass it only while bytes remain.
    const auto byte = static_cast<unsigned char>(text[0]);
    if (length == 0) {
        shown += fmt::format("\\x{:02X}", byte);
        return true;
    }
    if (byte == '\n') {
        shown += "\\n";
    } else if (byte == '\t') {
        shown += "\\t";
    } else if (byte == '\r') {
        shown += "\\r";
    } else if (byte < 0x20 || byte == 0x7F) {
        shown += fmt::format("\\u{:04X}", byte);
    } else if (length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[1]) < 0xA0) {
        // C1 controls (U+0080 to U+009F) drive some terminals as ESC does.
        shown += fmt::format("\\u{:04X}", static_cast<unsigned char>(text[1]));
    } else if (const char32_t deceptive = deceptive_character(text.substr(0, length))) {
        shown += fmt::format("\\u{:04X}", static_cast<std::uint32_t>(deceptive));
    } else {
        return false;
    }
    return true;
}

} // namespace

std::string readable_text(std::string_view text)
{
    std::string shown;
    std::size_t characters = 0;
    for (std::size_t at = 0; at < text.size(); ++characters) {
        // Tested before a character is added, so a text of exactly the limit gets no dots. The
        // count is of source characters, however long their escapes are.
        if (characters == READABLE_TEXT_LIMIT) {
            shown += "...";
            break;
        }
        const std::size_t length = utf8_sequence_length(text.substr(at));
        if (text[at] == '"' || text[at] == '\\') {
            shown += '\\';
            shown += text[at];
        } else if (!append_escape(shown, text.substr(at), length)) {
            // The length is not 0 here, since append_escape returns true for that.
            shown.append(text, at, length);
        }
        at += length == 0 ? 1 : length;
    }
    return shown;
}

std::string without_controls(std::string_view text)
{
    std::string shown;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = utf8_sequence_length(text.substr(at));
        if (!append_escape(shown, text.substr(at), length)) {
            shown.append(text, at, length);
        }
        // A length of 0 still moves on by one byte, or the loop would never end.
        at += length == 0 ? 1 : length;
    }
    return shown;
}

} // namespace pe_kv_host
