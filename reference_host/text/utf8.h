// The UTF-8 encoding, as far as reading a file and showing its texts need to
// decode it.
#pragma once

#include <cstddef>
#include <string_view>

namespace pe_kv_host {

// The length of the well-formed UTF-8 sequence at the start of `text`, 1
// to 4; 0 when it starts with a byte that no well-formed sequence has there
// (an overlong form, a surrogate, beyond U+10FFFF, a stray continuation
// byte, or a sequence that `text` cuts short).
std::size_t utf8_sequence_length(std::string_view text) noexcept;

// The length of the longest start of `text` that does not end inside a
// sequence: a window of a file may cut a character in two.
std::size_t utf8_complete_length(std::string_view text) noexcept;

// The character that the well-formed sequence `character` encodes, if it is
// one that changes how the text around it shows without showing itself: a
// bidirectional override, embedding, isolate or mark, a zero-width
// character, a line or paragraph separator, a byte-order mark. 0 for any
// other. So `zeb_\u202E1_bez` would show as `zeb_zeb_1`, and two distinct
// names could show alike.
char32_t deceptive_character(std::string_view character) noexcept;

} // namespace pe_kv_host
