#pragma once

#include <cstdio>
#include <iterator>
#include <string_view>
#include <utility>

#include <fmt/format.h>

namespace pe_kv_host {

// Writes `text` to `stream`, which is standard error or the terminal of the
// progress: a message must never end the run or change its exit status, so
// a stream that is closed, full or a broken pipe loses the text and nothing
// else.
void write_diagnostic(std::FILE* stream, std::string_view text) noexcept;

// Formats a message and writes it as write_diagnostic does. A message that
// cannot be formatted for want of memory is replaced by a line saying so.
template <class... ARGUMENTS>
void print_diagnostic(std::FILE* stream, fmt::format_string<ARGUMENTS...> format,
                      ARGUMENTS&&... arguments) noexcept
{
    try {
        fmt::memory_buffer text;
        fmt::format_to(std::back_inserter(text), format, std::forward<ARGUMENTS>(arguments)...);
        write_diagnostic(stream, std::string_view(text.data(), text.size()));
    } catch (...) {
        write_diagnostic(stream, "(a message was lost for want of memory)\n");
    }
}

} // namespace pe_kv_host
