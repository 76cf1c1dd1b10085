#pragma once

#include <cstdint>
#include <string>

#include <fmt/format.h>
#include <fmt/printf.h>

// Formatting of report texts that never fails on a format that does not fit
// its arguments: messages are built on the way to a report that ends the
// operation, so building one must not fail in its turn.

// Formats `format` printf-style into `out`, replacing its content, and
// returns true. If the formatting throws, whatever the exception, `out`
// becomes "(unprintable)" and the result is false.
bool try_sprintf(std::string& out, fmt::string_view format, fmt::printf_args args);

// Replaces `out` with a description of a format that its arguments do not fit:
// a header line, the format as plain text, then one line "arg[i]: <value>" per
// argument, each printed in its default {} presentation, or "(unprintable)"
// when even that fails.
void describe_format_mismatch(std::string& out, fmt::string_view format, std::uint64_t count,
                              fmt::format_args args);

// `format` printf-style with `args`, or, when they do not fit it, the
// description of describe_format_mismatch. Only running out of memory can
// make it throw.
template <class... ARGS>
std::string safe_sprintf(const char* format, const ARGS&... args)
{
    std::string result;
    const fmt::string_view format_view(format);
    if (try_sprintf(result, format_view, fmt::make_printf_args(args...))) {
        return result;
    }
    describe_format_mismatch(result, format_view, sizeof...(ARGS), fmt::make_format_args(args...));
    return result;
}
