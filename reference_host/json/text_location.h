// Where a byte of a text is, as an editor shows it.
#pragma once

#include <cstddef>
#include <string_view>

namespace pe_kv_host {

// Lines and columns count from 1. A column counts characters: a character
// of several UTF-8 bytes takes one column, a tab one.
struct TEXT_LOCATION
{
    std::size_t m_line = 1;
    std::size_t m_column = 1;

    // The location just after `text`, a text that starts here.
    TEXT_LOCATION after(std::string_view text) const noexcept;
};

} // namespace pe_kv_host
