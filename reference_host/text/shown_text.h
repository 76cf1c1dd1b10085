#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pe_kv_host {

// The longest text that a text report shows in full; a table's column of
// names is narrower.
constexpr std::size_t SHOWN_TEXT_LIMIT = 200;
constexpr std::size_t SHOWN_NAME_LIMIT = 60;

// Where a text too long to show is cut.
enum class CUT
{
    // Its end goes: a message, a value.
    END,
    // Its start goes: a path, whose last parts tell instances apart.
    START,
};

// A text of the design or of the run as a report for people shows it: with
// its control characters and the bytes that are not UTF-8 escaped (\u001B,
// \xFF), so that it can neither drive a terminal nor break a line, and cut
// to `limit` characters, "..." marking the cut.
std::string shown_text(std::string_view text, std::size_t limit = SHOWN_TEXT_LIMIT,
                       CUT cut = CUT::END);

} // namespace pe_kv_host
