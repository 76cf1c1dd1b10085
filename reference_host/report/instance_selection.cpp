#include "reference_host/report/instance_selection.h"

#include <fnmatch.h>

#include <algorithm>
#include <optional>
#include <string>

namespace pe_kv_host {

namespace {

// A byte to stand for NUL where fnmatch reads a text, which would otherwise
// end there ("top/a\0/x" read as "top/a"): a control character that is
// neither a space nor a blank, which the pattern neither holds nor may
// span with a range, so that the pattern takes it exactly where it would
// take NUL. None for a pattern that leaves no such byte.
std::optional<char> stand_in_for_nul(const std::string& pattern)
{
    for (int byte = 1; byte < 0x20; ++byte) {
        if (byte >= '\t' && byte <= '\r') {
            continue;
        }
        bool free = pattern.find(static_cast<char>(byte)) == std::string::npos;
        // Every - counts as a range, in a bracket expression or not.
        for (std::size_t dash = pattern.find('-', 1);
             free && dash != std::string::npos && dash + 1 < pattern.size();
             dash = pattern.find('-', dash + 1)) {
            const auto low = static_cast<unsigned char>(pattern[dash - 1]);
            const auto high = static_cast<unsigned char>(pattern[dash + 1]);
            free = byte < low || byte > high;
        }
        if (free) {
            return static_cast<char>(byte);
        }
    }
    return std::nullopt;
}

bool matches_text(const std::string& pattern, const std::string& text)
{
    if (text.find('\0') == std::string::npos) {
        return fnmatch(pattern.c_str(), text.c_str(), 0) == 0;
    }
    const std::optional<char> stand_in = stand_in_for_nul(pattern);
    if (!stand_in) {
        return false;
    }
    std::string read = text;
    std::replace(read.begin(), read.end(), '\0', *stand_in);
    return fnmatch(pattern.c_str(), read.c_str(), 0) == 0;
}

} // namespace

std::string INSTANCE_SELECTION::fault(std::string_view pattern)
{
    if (pattern.empty()) {
        return "an empty pattern, which matches nothing";
    }
    for (std::size_t at = 0; at < pattern.size(); ++at) {
        if (pattern[at] == '\\') {
            if (at + 1 == pattern.size()) {
                return "a \\ at the end escapes nothing";
            }
            ++at;
            continue;
        }
        if (pattern[at] != '[') {
            continue;
        }
        // A ] first in the set, after its negation, is a member of it.
        std::size_t close = at + 1;
        if (close < pattern.size() && (pattern[close] == '!' || pattern[close] == '^')) {
            ++close;
        }
        if (close < pattern.size() && pattern[close] == ']') {
            ++close;
        }
        close = pattern.find(']', close);
        if (close == std::string_view::npos) {
            return "a [ that no ] closes (write \\[ for the character itself)";
        }
        at = close;
    }
    return {};
}

bool INSTANCE_SELECTION::matches(const std::string& block, const std::string& path) const
{
    for (const std::string& pattern : m_patterns) {
        if (matches_text(pattern, path) || matches_text(pattern, block)) {
            return true;
        }
    }
    return false;
}

} // namespace pe_kv_host
