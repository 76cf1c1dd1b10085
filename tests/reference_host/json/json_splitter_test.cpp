// The splitter on its own: each value's bytes and where they start, found
// from strings, escapes and brackets alone, whatever the input gives at a
// time.
#include "reference_host/json/json_splitter.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace pe_kv_host {
namespace {

struct CUT
{
    std::string m_text;
    std::size_t m_line;
    std::size_t m_column;

    bool operator==(const CUT& other) const
    {
        return m_text == other.m_text && m_line == other.m_line && m_column == other.m_column;
    }
};

std::ostream& operator<<(std::ostream& out, const CUT& cut)
{
    return out << cut.m_text << " at " << cut.m_line << ":" << cut.m_column;
}

CUT cut_of(const JSON_SPAN& span)
{
    return CUT{std::string(span.m_text.data(), span.m_text.size()), span.m_location.m_line,
               span.m_location.m_column};
}

// Brackets and quotes inside strings, escaped quotes and backslashes, a tab
// and characters of several bytes before a value on its line.
const std::string TEXT = "{\"a\": [\n"
                         "  {\"x\": \"]}\\\"{[\"},\n"
                         "12 ,  \"s\\u00e9\\\\\",\n"
                         "\t[1, [2]] , null,\n"
                         "\"\xc3\xa9\" ],\n"
                         " \"b\": \"v\"}";

TEST(JsonSplitter, CutsEachValueWhereItStartsAndEndsWhateverTheReadSize)
{
    const std::vector<CUT> elements = {
        {"{\"x\": \"]}\\\"{[\"}", 2, 3}, {"12", 3, 1},  {"\"s\\u00e9\\\\\"", 3, 7},
        {"[1, [2]]", 4, 2},              {"null", 4, 13}, {"\"\xc3\xa9\"", 5, 1},
    };
    for (const std::size_t read_size : {1, 2, 7, 4096}) {
        SCOPED_TRACE(read_size);
        JSON_INPUT input(TEXT);
        JSON_SPLITTER splitter(input, "an object", read_size);
        std::optional<JSON_SPLIT_MEMBER> a = splitter.next_member();
        ASSERT_TRUE(a);
        EXPECT_EQ(a->m_name, "a");
        EXPECT_TRUE(a->m_is_array);
        EXPECT_EQ(a->m_key_location.m_column, 2U);
        std::vector<CUT> cut;
        while (std::optional<JSON_SPAN> element = splitter.next_element()) {
            cut.push_back(cut_of(*element));
        }
        EXPECT_EQ(cut, elements);
        std::optional<JSON_SPLIT_MEMBER> b = splitter.next_member();
        ASSERT_TRUE(b);
        EXPECT_EQ(b->m_name, "b");
        EXPECT_FALSE(b->m_is_array);
        EXPECT_EQ(b->m_key_location.m_line, 6U);
        EXPECT_EQ(b->m_key_location.m_column, 2U);
        EXPECT_EQ(cut_of(b->m_value), (CUT{"\"v\"", 6, 7}));
        EXPECT_FALSE(splitter.next_member());
    }
}

// Elements that were not asked for are passed over, and a name written
// with escapes comes unescaped.
TEST(JsonSplitter, PassesOverTheElementsNotAskedForAndUnescapesNames)
{
    const std::string text = "{\"\\u0062locks\": [{\"a\": [1]}, 2], \"n\": 3}";
    JSON_INPUT input(text);
    JSON_SPLITTER splitter(input, "an object", 3);
    std::optional<JSON_SPLIT_MEMBER> blocks = splitter.next_member();
    ASSERT_TRUE(blocks);
    EXPECT_EQ(blocks->m_name, "blocks");
    std::optional<JSON_SPLIT_MEMBER> n = splitter.next_member();
    ASSERT_TRUE(n);
    EXPECT_EQ(n->m_name, "n");
    EXPECT_EQ(cut_of(n->m_value), (CUT{"3", 1, 39}));
    EXPECT_FALSE(splitter.next_member());
}

} // namespace
} // namespace pe_kv_host
