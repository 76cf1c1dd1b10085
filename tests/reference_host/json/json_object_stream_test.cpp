// The object stream on its own: the same values whatever the window, the
// root and its array members read a piece at a time, and every way a text
// stops being JSON located at the byte where it does.
#include "reference_host/json/json_object_stream.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "json_test_support.h"
#include "reference_host/json/json_error.h"

namespace pe_kv_host {
namespace {

using namespace std::string_literals;

// A value written back as JSON, through nothing but the reading layer.
nlohmann::json read_back(JSON_VALUE value)
{
    const std::string what = value.found();
    if (what == "an object") {
        nlohmann::json object = nlohmann::json::object();
        value.members("an object", [&](const JSON_KEY& key, JSON_VALUE member) {
            object[std::string(key.m_name)] = read_back(member);
        });
        return object;
    }
    if (what == "an array") {
        nlohmann::json array = nlohmann::json::array();
        value.elements("an array",
                       [&](JSON_VALUE element) { array.push_back(read_back(element)); });
        return array;
    }
    if (what == "a string") {
        return std::string(value.string());
    }
    if (what == "true" || what == "false") {
        return value.boolean();
    }
    if (what == "null") {
        return nullptr;
    }
    return value.number();
}

// The whole text through the stream, with `window` bytes a window.
nlohmann::json stream_back(const std::string& text, std::size_t window)
{
    JSON_INPUT input(text);
    JSON_OBJECT_STREAM stream(input, "an object", window);
    nlohmann::json root = nlohmann::json::object();
    while (std::optional<JSON_MEMBER> member = stream.next_member()) {
        const std::string key(member->m_key.m_name);
        if (!member->m_is_array) {
            root[key] = read_back(member->m_value);
            continue;
        }
        nlohmann::json& array = root[key] = nlohmann::json::array();
        while (std::optional<JSON_VALUE> element = stream.next_element()) {
            array.push_back(read_back(*element));
        }
    }
    return root;
}

const char* const TEXTS[] = {
    R"({})",
    R"(  {"a": 1}  )",
    R"({"a": [], "b": {}, "c": [[]], "d": ""})",
    R"({"blocks": [{"x": 1, "y": [1, 2, {"z": "w"}]}, 2, "three", [4], null, true, false], "n": -0.5e3})",
    R"({"k\u00e9y": "\"quoted\" \\ \/ \b\f\n\r\t \u00e9 \ud83d\ude00", "\u0062locks": [{"a]}[{": "}],"}]})",
    ("{\n\"first\": [\n{\"a\": 1},\n{\"b\": 2}\n],\n\"second\": [\n 3 ,\n 4 \n],\n\"last\": "
     "\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\"\n}\n"),
    R"({"a": [1, 2, 3, 4, 5, 6, 7, 8, 9, 10], "b": [1.5, 2.5e-3, 12345678901234, -7], "c": 0})",
};

TEST(JsonObjectStream, GivesTheSameValuesWhateverTheWindow)
{
    for (const char* const text : TEXTS) {
        SCOPED_TRACE(text);
        const nlohmann::json expected = nlohmann::json::parse(text);
        for (std::size_t window = 1; window <= 48; ++window) {
            SCOPED_TRACE(window);
            EXPECT_EQ(stream_back(text, window), expected);
        }
        EXPECT_EQ(stream_back(text, JSON_OBJECT_STREAM::DEFAULT_WINDOW), expected);
    }
}

// Nesting deeper than the check of a window's first unit walks (1000
// levels): the window grows until the unit is whole, and the value is read
// as any other. Reading it back enters every level, which the parser's
// checks in a debug build allow up to 1024.
TEST(JsonObjectStream, ReadsDeepNestingWhateverTheWindow)
{
    const std::string deep = std::string(1010, '[') + std::string(1010, ']');
    for (const std::string& text :
         {"{\"a\": " + deep + ", \"b\": 1}", "{\"blocks\": [" + deep + ", " + deep + "]}"}) {
        SCOPED_TRACE(text.substr(0, 16));
        const nlohmann::json expected = nlohmann::json::parse(text);
        for (const std::size_t window : {std::size_t(1), std::size_t(7), std::size_t(4096),
                                         JSON_OBJECT_STREAM::DEFAULT_WINDOW}) {
            SCOPED_TRACE(window);
            EXPECT_EQ(stream_back(text, window), expected);
        }
    }
}

TEST(JsonObjectStream, StreamsAnArrayMemberHoweverItsNameIsWritten)
{
    std::vector<std::string> names;
    std::size_t elements = 0;
    read_root(R"({"a\u0072ray": [1, 2, 3], "x": 0, "\u0062l\u006fcks": [{}, {}]})",
              [&](JSON_MEMBER& member) {
                  names.emplace_back(member.m_key.m_name);
                  EXPECT_EQ(member.m_is_array, names.back() != "x") << names.back();
              },
              [&](JSON_VALUE& element) {
                  element.found();
                  ++elements;
              },
              16);
    EXPECT_EQ(names, (std::vector<std::string>{"array", "x", "blocks"}));
    EXPECT_EQ(elements, 5U);
}

// A member or an element larger than the window is read whole: the window
// grows for it.
TEST(JsonObjectStream, GrowsTheWindowForALargeMemberOrElement)
{
    const std::string large(3 << 20, 'x');
    const std::string text =
        "{\"a\": \"" + large + "\", \"b\": [1, {\"c\": \"" + large + "\"}, 2]}";
    for (const std::size_t window : {std::size_t(1024), JSON_OBJECT_STREAM::DEFAULT_WINDOW}) {
        SCOPED_TRACE(window);
        const nlohmann::json back = stream_back(text, window);
        EXPECT_EQ(back["a"].get<std::string>().size(), large.size());
        EXPECT_EQ(back["b"][1]["c"].get<std::string>().size(), large.size());
        EXPECT_EQ(back["b"][2], 2);
    }
}

// Texts near the valid ones, a few bytes changed: the stream accepts each as
// another parser does, with the same values, whatever the window.
TEST(JsonObjectStream, AcceptsWhatAnotherParserAcceptsAndNothingElse)
{
    // No NUL: the other parser takes one for the end of the text.
    const std::string bytes = "{}[],:\" \n0a\\-e.\xff\xc3";
    std::uint32_t seed = 12345;
    const auto next = [&seed](std::uint32_t bound) {
        seed = seed * 1103515245U + 12345U;
        return (seed >> 8) % bound;
    };
    std::size_t accepted = 0;
    std::size_t refused = 0;
    for (int round = 0; round < 6000; ++round) {
        std::string text = TEXTS[next(std::size(TEXTS))];
        for (std::uint32_t change = 0, changes = 1 + next(3); change < changes; ++change) {
            const std::size_t at = next(static_cast<std::uint32_t>(text.size() + 1));
            const char byte = bytes[next(static_cast<std::uint32_t>(bytes.size()))];
            switch (next(3)) {
            case 0:
                text.insert(at, 1, byte);
                break;
            case 1:
                if (at < text.size()) {
                    text.erase(at, 1);
                }
                break;
            default:
                if (at < text.size()) {
                    text[at] = byte;
                }
                break;
            }
        }
        const nlohmann::json expected = nlohmann::json::parse(text, nullptr, false);
        const bool valid = !expected.is_discarded() && expected.is_object();
        for (const std::size_t window : {std::size_t(1), std::size_t(3), std::size_t(64)}) {
            SCOPED_TRACE(testing::Message() << "window " << window << ", text " << text);
            std::optional<nlohmann::json> back;
            try {
                back = stream_back(text, window);
            } catch (const JSON_ERROR& error) {
                EXPECT_FALSE(valid) << error.what();
                continue;
            }
            EXPECT_TRUE(valid) << "accepted";
            if (valid) {
                EXPECT_EQ(*back, expected);
            }
        }
        ++(valid ? accepted : refused);
    }
    // Both kinds are tried, many times.
    EXPECT_GT(accepted, 300U);
    EXPECT_GT(refused, 300U);
}

struct MALFORMED
{
    const char* m_name;
    std::string m_text;
    EXPECTED_FAILURE m_failure;
};

void PrintTo(const MALFORMED& malformed, std::ostream* out)
{
    *out << malformed.m_name;
}

class JsonObjectStreamRefuses : public testing::TestWithParam<MALFORMED>
{};

// The first byte that is not JSON, wherever the windows cut the text: the
// same line, column and words for every window, quoting the text itself.
TEST_P(JsonObjectStreamRefuses, AtTheFirstByteThatIsNotJsonWhateverTheWindow)
{
    const MALFORMED& malformed = GetParam();
    for (const std::size_t window : {std::size_t(1), std::size_t(2), std::size_t(5),
                                     std::size_t(13), JSON_OBJECT_STREAM::DEFAULT_WINDOW}) {
        SCOPED_TRACE(window);
        expect_failure(failure_of([&] {
                           read_root(
                               malformed.m_text,
                               [](JSON_MEMBER& member) {
                                   if (!member.m_is_array) {
                                       read_back(member.m_value);
                                   }
                               },
                               [](JSON_VALUE& element) { read_back(element); }, window);
                       }),
                       malformed.m_failure);
    }
}

const std::string NULS(300, '\0');

INSTANTIATE_TEST_SUITE_P(
    Table, JsonObjectStreamRefuses,
    testing::Values(
        MALFORMED{"empty",
                  "",
                  {std::nullopt, 1, 1,
                   "malformed JSON at column 1: the text ends where a value was expected"}},
        MALFORMED{
            "blanks", " \n\t ", {std::nullopt, 2, 3, "the text ends where a value was expected"}},
        MALFORMED{"root_array", " [1]", {"", 1, 2, "expected an object, found an array"}},
        MALFORMED{"root_number", "12", {"", 1, 1, "expected an object, found 12"}},
        MALFORMED{"root_string", "\"{}\"", {"", 1, 1, "expected an object, found a string"}},
        MALFORMED{"root_misspelt", "nul", {std::nullopt, 1, 1, "expected a value, found 'nul'"}},
        MALFORMED{
            "leading_nul",
            "\0{}"s,
            {std::nullopt, 1, 1, "malformed JSON at column 1: expected a value, found '\\u0000'"}},
        MALFORMED{
            "open", "{", {std::nullopt, 1, 2, "the text ends where a member name was expected"}},
        MALFORMED{"name_only", "{\"a\"", {std::nullopt, 1, 5, "the text ends after a member name"}},
        MALFORMED{"colon_only",
                  "{\"a\":",
                  {std::nullopt, 1, 6, "the text ends where a value was expected"}},
        MALFORMED{
            "member_unclosed", "{\"a\": 1", {std::nullopt, 1, 8, "the text ends inside an object"}},
        MALFORMED{"array_after_comma",
                  "{\"a\": [1,\n",
                  {std::nullopt, 2, 1, "the text ends where a value was expected"}},
        MALFORMED{
            "array_unclosed", "{\"a\": [1", {std::nullopt, 1, 9, "the text ends inside an array"}},
        MALFORMED{"string_unclosed",
                  "{\"a\": [\"xyz]}",
                  {std::nullopt, 1, 8, "the text ends inside a string"}},
        MALFORMED{
            "trailing_object",
            "{\"a\": 1}\n{}",
            {std::nullopt, 2, 1, "expected the end of the text after the root object, found '{'"}},
        MALFORMED{"trailing_nuls",
                  "{\"a\": [1]}" + NULS,
                  {std::nullopt, 1, 11,
                   "expected the end of the text after the root object, found '\\u0000'"}},
        MALFORMED{"nuls_for_an_element",
                  "{\"a\": [1, " + NULS,
                  {std::nullopt, 1, 11, "expected a value, found '\\u0000'"}},
        MALFORMED{"nuls_in_a_string",
                  "{\"a\": [\"x" + NULS,
                  {std::nullopt, 1, 10,
                   "expected a control character in a string to be escaped, found byte 0x00"}},
        MALFORMED{"tab_in_a_string", "{\"a\": \"x\ty\"}", {std::nullopt, 1, 9, "found byte 0x09"}},
        MALFORMED{"not_utf8",
                  "{\"a\": 1, \"b\": \"\xc3\xa9\xff\"}",
                  {std::nullopt, 1, 17, "expected UTF-8 text, found byte 0xFF"}},
        MALFORMED{"overlong_utf8",
                  "{\"a\": [\"\xc0\xaf\"]}",
                  {std::nullopt, 1, 9, "expected UTF-8 text, found byte 0xC0"}},
        MALFORMED{"no_comma_between_members",
                  "{\"a\": 1\n \"b\": 2}",
                  {std::nullopt, 2, 2, "expected ',' or '}' after a member, found \"b\""}},
        MALFORMED{"no_comma_between_elements",
                  "{\"a\": [{\"x\": 1}\n{\"y\": 2}]}",
                  {std::nullopt, 2, 1, "expected ',' or ']' after an array element, found '{'"}},
        MALFORMED{"trailing_comma",
                  "{\"a\": [1, 2,]}",
                  {std::nullopt, 1, 13, "expected a value, found ']'"}},
        MALFORMED{"bracket_mismatch",
                  "{\"a\": [}]}",
                  {std::nullopt, 1, 8, "expected a value, found '}'"}},
        MALFORMED{"bad_literal_in_element",
                  "{\"a\": [{\"x\": tru}]}",
                  {std::nullopt, 1, 14, "expected a value, found 'tru'"}},
        // The earlier fault is the one reported, though the later is of a
        // kind that the parser sees first.
        MALFORMED{"earlier_fault_first",
                  "{\"a\": [{\"x\": tru}, \"\xff\"]}",
                  {std::nullopt, 1, 14, "expected a value, found 'tru'"}},
        // Never closed, and deeper than the check walks: refused at the
        // first bracket too deep, in every window. The member's own array
        // is streamed, and the depth is that of its element.
        MALFORMED{"nested_too_deep_and_unclosed",
                  "{\"a\": " + std::string(2000, '['),
                  {std::nullopt, 1, 1008, "expected a value nested at most 1000 deep, found '['"}},
        MALFORMED{"member_name_not_string",
                  "{a: 1}",
                  {std::nullopt, 1, 2, "expected a member name, a string, found 'a'"}}),
    [](const testing::TestParamInfo<MALFORMED>& info) { return std::string(info.param.m_name); });

// A file that goes on with bytes that cannot be JSON is read no further than
// the window that holds the first of them.
TEST(JsonObjectStream, StopsReadingAtTheFirstByteThatCannotBeJson)
{
    const std::string design = "{\"blocks\": [{\"a\": 1}, {\"b\": 2}";
    for (const char* const tail : {"", ", ", "]}", ", \"x"}) {
        SCOPED_TRACE(tail);
        std::string text = design + tail;
        text.resize(text.size() + (std::size_t(16) << 20), '\0');
        const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(
            fmemopen(text.data(), text.size(), "rb"), &std::fclose);
        ASSERT_TRUE(file);
        JSON_INPUT input(file.get());
        JSON_OBJECT_STREAM stream(input, "an object", 4096);
        const std::optional<FAILURE> failure = failure_of([&] {
            while (std::optional<JSON_MEMBER> member = stream.next_member()) {
                while (std::optional<JSON_VALUE> element = stream.next_element()) {
                    read_back(*element);
                }
            }
        });
        ASSERT_TRUE(failure) << "accepted";
        EXPECT_THAT(failure->m_problem, testing::AnyOf(testing::HasSubstr("'\\u0000'"),
                                                       testing::HasSubstr("byte 0x00")));
        EXPECT_LE(std::ftell(file.get()), 64 * 1024) << "read on past the first NUL";
    }
}

} // namespace
} // namespace pe_kv_host
