// Text of a file as a message echoes it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pe_kv_host {

// The characters of an echo before it is cut.
constexpr std::size_t READABLE_TEXT_LIMIT = 64;

// `text` as a message may show it: cut after READABLE_TEXT_LIMIT characters
// (marked by "..."), with quotes, backslashes and control characters
// escaped as in a JSON string and each byte that is not UTF-8 as \xNN. A
// file can then neither flood a terminal with one message nor drive it.
std::string readable_text(std::string_view text);

// `text` with its control characters and the bytes that are not UTF-8
// escaped as readable_text escapes them, and nothing else changed or cut:
// for a message as a whole, whatever it echoes.
std::string without_controls(std::string_view text);

} // namespace pe_kv_host
