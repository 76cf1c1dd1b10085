#include "reference_host/report/instance_selection.h"

#include <fnmatch.h>

#include <string>

namespace pe_kv_host {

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

bool INSTANCE_SELECTION::matches(const std::string& block, const std::string& path) const noexcept
{
    for (const std::string& pattern : m_patterns) {
        if (fnmatch(pattern.c_str(), path.c_str(), 0) == 0 ||
            fnmatch(pattern.c_str(), block.c_str(), 0) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace pe_kv_host
