#include "power/pe_kv/diagnostics/safe_sprintf.h"

#include <utility>

bool try_sprintf(std::string& out, fmt::string_view format, fmt::printf_args args)
{
    try {
        std::string text = fmt::vsprintf(format, args);
        out = std::move(text);
        return true;
    } catch (...) {
        // The formatter's own message is of no use to the report's reader: the
        // fallback shows the format and the arguments instead.
        out = "(unprintable)";
        return false;
    }
}

void describe_format_mismatch(std::string& out, fmt::string_view format, std::uint64_t count,
                              fmt::format_args args)
{
    out = fmt::format("ERROR: args not compatible with format string\nformat: {}\n", format);
    for (std::uint64_t index = 0; index < count; ++index) {
        out += fmt::format("arg[{}]: ", index);
        const std::string argument_format = fmt::sprintf("{%d}\n", index);
        try {
            out += fmt::vformat(argument_format, args);
        } catch (...) {
            out += "(unprintable)\n";
        }
    }
}
