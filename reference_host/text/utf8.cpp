/*
 * Checks and decodes UTF-8 byte by byte, without allocating or throwing. The length functions
 * differ in strictness: one validates a whole sequence at the start of a text, the other looks at
 * the end alone and asks whether its last sequence has all the bytes its lead announces. The
 * decoder validates nothing and relies on its caller to pass one well-formed sequence.
 */
#include "reference_host/text/utf8.h"

namespace pe_kv_host {

namespace {

bool in(unsigned char byte, unsigned char low, unsigned char high) noexcept
{
    return byte >= low && byte <= high;
}

} // namespace

std::size_t utf8_sequence_length(std::string_view text) noexcept
{
    if (text.empty()) {
        return 0;
    }
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x80) {
        return 1;
    }
    // The well-formed sequences: the second byte's range depends on the
    // lead byte, every later byte is 80..BF.
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (in(lead, 0xC2, 0xDF)) {
        length = 2;
    } else if (in(lead, 0xE0, 0xEF)) {
        length = 3;
        // After E0 a second byte below A0 would be an overlong form; after ED one above 9F would
        // encode a surrogate.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (in(lead, 0xF0, 0xF4)) {
        length = 4;
        // After F0 a second byte below 90 would be overlong; after F4 one above 8F would pass
        // U+10FFFF.
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // The size is tested first, so text[1] and the later bytes are there to read.
    if (text.size() < length || !in(static_cast<unsigned char>(text[1]), low, high)) {
        return 0;
    }
    for (std::size_t at = 2; at < length; ++at) {
        if (!in(static_cast<unsigned char>(text[at]), 0x80, 0xBF)) {
            return 0;
        }
    }
    return length;
}

std::size_t utf8_complete_length(std::string_view text) noexcept
{
    // A sequence is at most four bytes: look back from the end for its lead.
    std::size_t lead = text.size();
    while (lead > 0 && text.size() - lead < 4 &&
           (static_cast<unsigned char>(text[lead - 1]) & 0xC0) == 0x80) {
        --lead;
    }
    // Empty, or nothing but continuation bytes: no lead to wait for, so nothing is held back.
    if (lead == 0) {
        return text.size();
    }
    const auto byte = static_cast<unsigned char>(text[lead - 1]);
    const std::size_t wanted = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    // For "a" E2 82, lead stops at 2; E2 wants three bytes and has two, so the result is 1, the
    // "a" alone.
    return text.size() - (lead - 1) < wanted ? lead - 1 : text.size();
}

char32_t deceptive_character(std::string_view character) noexcept
{
    // The characters looked for lie between U+061C and U+FEFF, which take two or three bytes.
    if (character.size() < 2 || character.size() > 3) {
        return 0;
    }
    const auto byte = [&](std::size_t at) {
        return char32_t(static_cast<unsigned char>(character[at]));
    };
    // E2 80 AE gives 2 << 12, 0 << 6 and 2E, together U+202E.
    const char32_t code = character.size() == 2 ? ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F)
                                                : ((byte(0) & 0x0F) << 12) |
                                                      ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
    const bool deceptive = code == 0x061C || code == 0x180E || (code >= 0x200B && code <= 0x200F) ||
                           (code >= 0x2028 && code <= 0x202E) ||
                           (code >= 0x2060 && code <= 0x2064) ||
                           (code >= 0x2066 && code <= 0x2069) || code == 0xFEFF;
    return deceptive ? code : 0;
}

} // namespace pe_kv_host
