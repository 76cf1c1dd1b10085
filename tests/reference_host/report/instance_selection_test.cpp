// What --instance selects: a pattern as a shell reads it, over the whole of
// a block's instance path or an element's own, a NUL in it included.
#include "reference_host/report/instance_selection.h"

#include <string>

#include <gtest/gtest.h>

namespace pe_kv_host {
namespace {

using namespace std::string_literals;

TEST(InstanceSelection, MatchesThePatternOverTheWholePath)
{
    const struct
    {
        std::string m_pattern;
        std::string m_block;
        std::string m_path;
        bool m_matches;
    } cases[] = {
        {"top/hssi/*", "top/hssi", "top/hssi/a/b", true},
        {"top/hssi/*", "top/hssi/a", "top/pcie/c", true},
        {"top/hssi/*", "top/hssi", "top/pcie/c", false},
        {"top/?", "top", "top/ab", false},
        {"top/a\\*", "top/a*", "top/a*", true},
        // A path that holds a NUL is not the text before it: the pattern
        // that names that text names another path.
        {"top/a", "top/a\0/x"s, "top/a\0/x"s, false},
        {"top/a*", "top/a\0/x"s, "top/a\0/x"s, true},
        {"top/a?/x", "top/b", "top/a\0/x"s, true},
        {"top/a[!b]/x", "top/b", "top/a\0/x"s, true},
        {"top/a[a-z]/x", "top/b", "top/a\0/x"s, false},
        {"top/a[[:cntrl:]]/x", "top/b", "top/a\0/x"s, true},
        {"top/a[[:print:]]/x", "top/b", "top/a\0/x"s, false},
        {"top/a[[:space:]]/x", "top/b", "top/a\0/x"s, false},
        {"*/x", "top/b", "top/a\0\0/x"s, true},
        {"*/y", "top/b", "top/a\0/x"s, false},
        // Bytes that the pattern holds or spans stand for nothing else.
        {"top/a\x01/x", "top/b", "top/a\0/x"s, false},
        {"top/a[\x01-\x08]/x", "top/b", "top/a\0/x"s, false},
        {"[\x01-\x1f]", "top/b", "\0"s, false},
    };
    for (const auto& test_case : cases) {
        SCOPED_TRACE(testing::PrintToString(test_case.m_pattern) + " on " +
                     testing::PrintToString(test_case.m_path));
        EXPECT_EQ(
            INSTANCE_SELECTION({test_case.m_pattern}).matches(test_case.m_block, test_case.m_path),
            test_case.m_matches);
    }
}

} // namespace
} // namespace pe_kv_host
