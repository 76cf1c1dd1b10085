#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pe_kv_host {

// The elements that --instance selects: those whose instance path or block
// matches one of the patterns, as a shell matches names (*, ?, [...]), a *
// matching across a / so that "top/hssi/*" takes the whole of a hierarchy.
class INSTANCE_SELECTION
{
public:
    explicit INSTANCE_SELECTION(std::vector<std::string> patterns) : m_patterns(std::move(patterns))
    {}

    // Why `pattern` is not a pattern that a shell reads as its writer
    // meant (a [ never closed, a lone \ at its end, nothing at all), or
    // nothing when it is one.
    static std::string fault(std::string_view pattern);

    bool empty() const noexcept { return m_patterns.empty(); }
    bool matches(const std::string& block, const std::string& path) const;

private:
    std::vector<std::string> m_patterns;
};

} // namespace pe_kv_host
