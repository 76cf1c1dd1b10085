/*
 * Shortens a text for display and escapes what is left. Lengths count characters, each ill-formed
 * byte as one, and the cut falls on the raw text before escaping, so an escape is never split but
 * can make the result longer than the limit.
 */
#include "reference_host/text/shown_text.h"

#include "reference_host/text/readable_text.h"
#include "reference_host/text/utf8.h"

namespace pe_kv_host {

namespace {

// The byte at which the first `characters` characters of `text` end.
std::size_t after_characters(std::string_view text, std::size_t characters) noexcept
{
    std::size_t at = 0;
    for (; characters > 0 && at < text.size(); --characters) {
        const std::size_t length = utf8_sequence_length(text.substr(at));
        at += length == 0 ? 1 : length;
    }
    return at;
}

std::size_t characters_of(std::string_view text) noexcept
{
    std::size_t characters = 0;
    for (std::size_t at = 0; at < text.size(); ++characters) {
        const std::size_t length = utf8_sequence_length(text.substr(at));
        at += length == 0 ? 1 : length;
    }
    return characters;
}

} // namespace

std::string shown_text(std::string_view text, std::size_t limit, CUT cut)
{
    // Cheap for the texts of every element, which are short.
    if (text.size() <= limit) {
        return without_controls(text);
    }
    // A character takes at least one byte, so the exact count matters just for texts with more
    // bytes than the limit.
    const std::size_t characters = characters_of(text);
    if (characters <= limit) {
        return without_controls(text);
    }
    // The "..." uses three of the characters; the test keeps the unsigned subtraction from
    // wrapping.
    const std::size_t kept = limit > 3 ? limit - 3 : 0;
    if (cut == CUT::END) {
        return without_controls(text.substr(0, after_characters(text, kept))) + "...";
    }
    // For 12 characters and a limit of 10, kept is 7: the first 5 are skipped.
    return "..." + without_controls(text.substr(after_characters(text, characters - kept)));
}

} // namespace pe_kv_host
