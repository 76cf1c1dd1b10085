// The typed reads, walks, field sets and maps of the JSON layer, on values of
// no design at all: what each accepts, and where and how it refuses the
// rest.
#include "reference_host/json/json_value.h"

#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "json_test_support.h"
#include "reference_host/json/json_fields.h"

namespace pe_kv_host {
namespace {

using testing::HasSubstr;

// Picks the typed read that read_as runs on a value. A table row stores one of these rather than a
// callable, so a case stays plain data. A new enumerator needs its own branch in that switch,
// which has no default: without one the value would go unread and a case expecting a refusal would
// fail as "accepted".
enum class READ
{
    INT32,
    // A double. Non-zero text that would become infinite or round to 0 is refused, as 1e400 and
    // 1e-400 are in the table, while 0e400 is a plain zero and is accepted in the test of the
    // range edges.
    NUMBER,
    // Narrower than NUMBER: 3.5e38 and 1e-46 both fit a double but lie outside what a float can
    // hold, about 1.4e-45 to 3.4028235e38 in magnitude, so this read refuses them.
    FLOAT32,
    BOOLEAN,
    STRING,
    ELEMENTS,
    MEMBERS,
    FIELDS,
    // Keys count as the integers they spell, not as text, so "7" followed by "07" is a duplicate,
    // reported with the spelling of the second.
    KIND_MAP,
    NAME_MAP,
};

// A port-like object: "kind" and "ports", the latter required.
const JSON_FIELDS PORT_FIELDS("a port map, an object", {"kind", "ports"}, {"ports"});

// Reads `value` as `read` says, every part of it.
void read_as(READ read, JSON_VALUE value)
{
    // The results are dropped because the cases only ask whether a read throws. The container
    // reads below pass callbacks that read each child too, so a fault inside one surfaces with the
    // child's own pointer: /o/v/1 for the second element of [1, "2"].
    switch (read) {
    case READ::INT32:
        value.int32();
        return;
    case READ::NUMBER:
        value.number();
        return;
    case READ::FLOAT32:
        value.float32();
        return;
    case READ::BOOLEAN:
        value.boolean();
        return;
    case READ::STRING:
        value.string();
        return;
    case READ::ELEMENTS:
        value.elements("an array of numbers", [](JSON_VALUE element) { element.number(); });
        return;
    case READ::MEMBERS:
        value.members("an object of numbers",
                      [](const JSON_KEY&, JSON_VALUE member) { member.number(); });
        return;
    case READ::FIELDS:
        // The callback puts no demand on a field's type. `{"ports": "x" "kind": 2}` therefore gets
        // past the string "x" and is refused at column 27, where a comma should stand before
        // "kind".
        value.fields(PORT_FIELDS, [](std::size_t, JSON_VALUE field) { field.found(); });
        return;
    case READ::KIND_MAP:
        // The map itself checks the keys, and a bad one is located at the key rather than at its
        // entry: in `{"VCC": 1}` the brace is at column 13 and the failure at column 14.
        value.kind_map("an object of numbers by kind",
                       [](std::int32_t, JSON_VALUE entry) { entry.number(); });
        return;
    case READ::NAME_MAP:
        value.name_map("an object of numbers by name",
                       [](std::string_view, JSON_VALUE entry) { entry.number(); });
        return;
    }
}

// Reads "v" of `{"o": {"v": VALUE}}` as `read` says: a value of the JSON
// layer, not of its stream.
void read_v(const std::string& value, READ read)
{
    read_root("{\"o\": {\"v\": " + value + "}}", [read](JSON_MEMBER& member) {
        member.m_value.members("an object",
                               [read](const JSON_KEY&, JSON_VALUE v) { read_as(read, v); });
    });
}

struct BAD_VALUE
{
    // Becomes the last part of the test's name through the function that ends the table, so it
    // must be unique there and hold only letters, digits and underscores.
    const char* m_name;
    READ m_read;
    // The value of the member "v" of the root's member "o", written after
    // `{"o": {"v": ` on the first line.
    std::string m_value;
    // The problem is matched as a substring, so a row may give only the words that tell its
    // refusal from others; pointer, line and column must match exactly.
    EXPECTED_FAILURE m_failure;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BAD_VALUE. Without it a failing case would print the bytes of the struct instead of its name.
void PrintTo(const BAD_VALUE& value, std::ostream* out)
{
    *out << value.m_name;
}

// Needs no state of its own; the name ties the test body to the table that is instantiated for it.
class JsonValueRefuses : public testing::TestWithParam<BAD_VALUE>
{};

TEST_P(JsonValueRefuses, WithThePointerLocationAndWhatWasExpected)
{
    const BAD_VALUE& bad = GetParam();
    // If the read accepts the value, failure_of gives nullopt and the check stops with "accepted".
    // Only a JSON_ERROR is turned into a FAILURE; another exception type would leave the lambda
    // and fail the test by itself.
    expect_failure(failure_of([&] { read_v(bad.m_value, bad.m_read); }), bad.m_failure);
}

// Columns count from the 13 where the value starts. In `[1, "2"]` the bracket is 13, the 1 is 14
// and the string is 17. Duplicates are placed at the second key: in `{"7": 1, "07": 2}` that is
// 22. Pointers use JSON Pointer escapes, so the key a/b~ appears as a~1b~0. The row with -2e-324
// is refused because it is less than half the least subnormal, about 4.94e-324, and would round to
// zero.
INSTANTIATE_TEST_SUITE_P(
    Table, JsonValueRefuses,
    testing::Values(
        BAD_VALUE{
            "int_string",
            READ::INT32,
            "\"8292\"",
            {"/o/v", 1, 13, "expected an integer from -2147483648 to 2147483647, found a string"}},
        BAD_VALUE{"int_fraction", READ::INT32, "8292.5", {"/o/v", 1, 13, "found 8292.5"}},
        BAD_VALUE{"int_exponent", READ::INT32, "1e3", {"/o/v", 1, 13, "found 1e3"}},
        BAD_VALUE{"int_above",
                  READ::INT32,
                  "2147483648",
                  {"/o/v", 1, 13, "number out of range: expected an integer"}},
        BAD_VALUE{"int_below", READ::INT32, "-2147483649", {"/o/v", 1, 13, "number out of range"}},
        BAD_VALUE{"int_huge",
                  READ::INT32,
                  "-99999999999999999999",
                  {"/o/v", 1, 13,
                   "number out of range: expected an integer from -2147483648 to 2147483647, "
                   "found -99999999999999999999"}},
        BAD_VALUE{"int_true", READ::INT32, "true", {"/o/v", 1, 13, "found true"}},
        BAD_VALUE{"int_null", READ::INT32, "null", {"/o/v", 1, 13, "found null"}},
        BAD_VALUE{"int_array", READ::INT32, "[]", {"/o/v", 1, 13, "found an array"}},
        BAD_VALUE{"int_object", READ::INT32, "\n  {}", {"/o/v", 2, 3, "found an object"}},
        BAD_VALUE{
            "int_leading_zero",
            READ::INT32,
            "01",
            {std::nullopt, 1, 13, "malformed JSON at column 13: expected a value, found '01'"}},
        BAD_VALUE{"number_overflow",
                  READ::NUMBER,
                  "1e400",
                  {"/o/v", 1, 13, "number out of range: expected a finite number"}},
        BAD_VALUE{"number_negative_overflow",
                  READ::NUMBER,
                  "-1e400",
                  {"/o/v", 1, 13, "number out of range: expected a finite number"}},
        BAD_VALUE{
            "number_underflow",
            READ::NUMBER,
            "1e-400",
            {"/o/v", 1, 13, "number out of range: expected a finite number, 0 or from 5e-324"}},
        BAD_VALUE{"number_below_subnormals",
                  READ::NUMBER,
                  "-2e-324",
                  {"/o/v", 1, 13, "number out of range"}},
        BAD_VALUE{"number_string",
                  READ::NUMBER,
                  "\"1\"",
                  {"/o/v", 1, 13, "expected a number, found a string"}},
        BAD_VALUE{"number_no_fraction",
                  READ::NUMBER,
                  "1.",
                  {std::nullopt, 1, 13, "expected a value, found '1.'"}},
        BAD_VALUE{"number_sign_alone",
                  READ::NUMBER,
                  "-",
                  {std::nullopt, 1, 13, "expected a value, found '-'"}},
        BAD_VALUE{"float_overflow",
                  READ::FLOAT32,
                  "3.5e38",
                  {"/o/v", 1, 13, "number out of range: expected a single-precision number"}},
        BAD_VALUE{"float_underflow",
                  READ::FLOAT32,
                  "1e-46",
                  {"/o/v", 1, 13, "number out of range: expected a single-precision number"}},
        BAD_VALUE{
            "bool_number", READ::BOOLEAN, "1", {"/o/v", 1, 13, "expected true or false, found 1"}},
        BAD_VALUE{"bool_string", READ::BOOLEAN, "\"true\"", {"/o/v", 1, 13, "found a string"}},
        BAD_VALUE{
            "bool_cut_short",
            READ::BOOLEAN,
            "tru",
            {std::nullopt, 1, 13, "malformed JSON at column 13: expected a value, found 'tru'"}},
        BAD_VALUE{"null_misspelt",
                  READ::STRING,
                  "nul",
                  {std::nullopt, 1, 13, "expected a value, found 'nul'"}},
        BAD_VALUE{
            "string_number", READ::STRING, "5", {"/o/v", 1, 13, "expected a string, found 5"}},
        BAD_VALUE{"string_bad_escape",
                  READ::STRING,
                  "\"a\\qb\"",
                  {std::nullopt, 1, 13, "expected a string with valid escapes, found \"a\\\\qb\""}},
        BAD_VALUE{"string_lone_surrogate",
                  READ::STRING,
                  "\"\\ud800\"",
                  {std::nullopt, 1, 13, "expected a string with valid escapes"}},
        BAD_VALUE{"array_object",
                  READ::ELEMENTS,
                  "{}",
                  {"/o/v", 1, 13, "expected an array of numbers, found an object"}},
        BAD_VALUE{"array_element",
                  READ::ELEMENTS,
                  "[1, \"2\"]",
                  {"/o/v/1", 1, 17, "expected a number, found a string"}},
        BAD_VALUE{"array_no_comma",
                  READ::ELEMENTS,
                  "[1\n 2]",
                  {std::nullopt, 2, 2,
                   "malformed JSON at column 2: expected ',' or ']' after an array element, "
                   "found '2'"}},
        BAD_VALUE{"array_trailing_comma",
                  READ::ELEMENTS,
                  "[1,]",
                  {std::nullopt, 1, 16, "expected a value, found ']'"}},
        BAD_VALUE{"array_bracket_mismatch",
                  READ::ELEMENTS,
                  "[1}",
                  {std::nullopt, 1, 15, "expected ',' or ']' after an array element, found '}'"}},
        BAD_VALUE{"object_array",
                  READ::MEMBERS,
                  "[]",
                  {"/o/v", 1, 13, "expected an object of numbers, found an array"}},
        BAD_VALUE{"object_member",
                  READ::MEMBERS,
                  "{\"a\": 1, \"b\": true}",
                  {"/o/v/b", 1, 27, "expected a number, found true"}},
        BAD_VALUE{"object_no_colon",
                  READ::MEMBERS,
                  "{\"a\" 1}",
                  {std::nullopt, 1, 18, "expected ':' after a member name, found '1'"}},
        BAD_VALUE{"object_no_comma",
                  READ::MEMBERS,
                  "{\"a\": 1\n \"b\": 2}",
                  {std::nullopt, 2, 2, "expected ',' or '}' after a member, found \"b\""}},
        BAD_VALUE{"object_no_comma_after_string",
                  READ::FIELDS,
                  "{\"ports\": \"x\" \"kind\": 2}",
                  {std::nullopt, 1, 27, "expected ',' or '}' after a member, found \"kind\""}},
        BAD_VALUE{"object_number_name",
                  READ::MEMBERS,
                  "{1: 2}",
                  {std::nullopt, 1, 14, "expected a member name, a string, found '1'"}},
        BAD_VALUE{"object_trailing_comma",
                  READ::MEMBERS,
                  "{\"a\": 1,}",
                  {std::nullopt, 1, 21, "expected a member name, a string, found '}'"}},
        BAD_VALUE{"fields_unknown",
                  READ::FIELDS,
                  "{\"ports\": [],\n \"port\": 1}",
                  {"/o/v/port", 2, 2,
                   "unknown field \"port\" (did you mean \"ports\"?); expected one of: kind, "
                   "ports"}},
        BAD_VALUE{"fields_twice",
                  READ::FIELDS,
                  "{\"ports\": [], \"kind\": 1, \"kind\": 2}",
                  {"/o/v/kind", 1, 38, "duplicate field \"kind\": each may be given once"}},
        BAD_VALUE{"fields_missing",
                  READ::FIELDS,
                  "{\"kind\": 1}",
                  {"/o/v", 1, 13, "missing required field \"ports\""}},
        BAD_VALUE{"fields_not_object",
                  READ::FIELDS,
                  "3",
                  {"/o/v", 1, 13, "expected a port map, an object, found 3"}},
        BAD_VALUE{"kind_key_name",
                  READ::KIND_MAP,
                  "{\"VCC\": 1}",
                  {"/o/v/VCC", 1, 14,
                   "expected a key that is an integer from -2147483648 to 2147483647 in decimal, "
                   "found \"VCC\""}},
        BAD_VALUE{"kind_key_plus",
                  READ::KIND_MAP,
                  "{\"+7\": 1}",
                  {"/o/v/+7", 1, 14, "expected a key that is an integer"}},
        BAD_VALUE{"kind_key_empty",
                  READ::KIND_MAP,
                  "{\"\": 1}",
                  {"/o/v/", 1, 14, "expected a key that is an integer"}},
        BAD_VALUE{
            "kind_key_range",
            READ::KIND_MAP,
            "{\"4294967296\": 1}",
            {"/o/v/4294967296", 1, 14, "number out of range: expected a key that is an integer"}},
        BAD_VALUE{"kind_key_twice",
                  READ::KIND_MAP,
                  "{\"7\": 1, \"07\": 2}",
                  {"/o/v/07", 1, 22, "duplicate key \"07\": each may be given once"}},
        BAD_VALUE{"name_key_twice",
                  READ::NAME_MAP,
                  "{\"a/b~\": 1, \"a/b~\": 2}",
                  {"/o/v/a~1b~0", 1, 25, "duplicate key \"a/b~\": each may be given once"}},
        BAD_VALUE{"name_key_bad_escape",
                  READ::NAME_MAP,
                  "{\"a\\x\": 1}",
                  {std::nullopt, 1, 14, "expected a member name with valid escapes"}}),
    [](const testing::TestParamInfo<BAD_VALUE>& info) { return std::string(info.param.m_name); });

// A map holds its keys apart however many it has.
TEST(JsonValue, FindsARepeatedKeyInALargeMap)
{
    // Runs once for integer keys and once for text keys, since both maps must refuse a repeat; the
    // trace says which run failed.
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named);
        std::string map = "{";
        // Each entry ends in a comma, which leaves the object open after keys 0 to 99, so the same
        // text can be closed with a new key or with a repeated one.
        for (int key = 0; key < 100; ++key) {
            map += "\"" + std::to_string(key) + "\": 1, ";
        }
        const READ read = named ? READ::NAME_MAP : READ::KIND_MAP;
        // The control: 101 distinct keys are accepted, so the refusal below can only come from the
        // repeat of 42.
        EXPECT_FALSE(failure_of([&] { read_v(map + "\"100\": 1}", read); }));
        const std::optional<FAILURE> failure =
            failure_of([&] { read_v(map + "\"42\": 1}", read); });
        // Stops the test here, since the lines below dereference the optional.
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->m_pointer, "/o/v/42");
        EXPECT_EQ(failure->m_problem, "duplicate key \"42\": each may be given once");
    }
}

TEST(JsonValue, ReadsNumbersAtTheEdgesOfTheirRangesExactly)
{
    // One vector for each type, filled in document order, so each comparison below also proves
    // that no element was skipped.
    std::vector<double> numbers;
    std::vector<std::int32_t> integers;
    std::vector<float> floats;
    read_root(
        R"({"n": [0, -0.0, 1e-300, 4.9406564584124654e-324, 1.7976931348623157e308, 0e400, 1E+2],
                  "i": [-2147483648, 2147483647, 0, -0],
                  "f": [3.4028234e38, 0.1, 1.4e-45, 0.0]})",
        [](JSON_MEMBER&) {},
        [&](JSON_VALUE& element) {
            // The three arrays share one callback, so the element's own pointer, such as /i/2,
            // tells which read it needs. An rfind limited to position 0 is a test for a prefix.
            const std::string pointer = element.path().pointer();
            if (pointer.rfind("/n/", 0) == 0) {
                numbers.push_back(element.number());
            } else if (pointer.rfind("/i/", 0) == 0) {
                integers.push_back(element.int32());
            } else {
                floats.push_back(element.float32());
            }
        });
    // Equality is exact on purpose, with no tolerance. The fourth text is the least subnormal and
    // the fifth the largest double, both of which must be accepted, not refused as out of range.
    EXPECT_EQ(numbers,
              (std::vector<double>{0.0, -0.0, 1e-300, std::numeric_limits<double>::denorm_min(),
                                   DBL_MAX, 0.0, 100.0}));
    // The comparison above cannot see the sign of zero, since -0.0 == 0.0, so the sign bit is
    // checked apart.
    EXPECT_TRUE(std::signbit(numbers.at(1)));
    // The text -0 is an integer as well and reads as 0.
    EXPECT_EQ(integers, (std::vector<std::int32_t>{INT32_MIN, INT32_MAX, 0, 0}));
    // The expected values are float literals, so the element 0.1 must give the very float that
    // 0.1F is, and 1.4e-45 the least subnormal instead of zero.
    EXPECT_EQ(floats, (std::vector<float>{3.4028234e38F, 0.1F,
                                          std::numeric_limits<float>::denorm_min(), 0.0F}))
        << "each rounded once, to the nearest float";
}

TEST(JsonValue, EchoesTextsOfTheFileCutAndWithoutControlCharacters)
{
    // Far longer than a message should be, to show that its length does not follow the input's.
    const std::string long_key(100000, 'k');
    // The required "ports" is present, so the unknown field is the only thing to refuse.
    const std::optional<FAILURE> long_failure =
        failure_of([&] { read_v("{\"ports\": [], \"" + long_key + "\": 1}", READ::FIELDS); });
    ASSERT_TRUE(long_failure);
    EXPECT_LT(long_failure->m_problem.size(), 200U) << "cut to a readable length";
    EXPECT_THAT(long_failure->m_problem, HasSubstr("unknown field \"kkkk"));
    // The dots stand before the closing quote, so a cut name still reads as one quoted text.
    EXPECT_THAT(long_failure->m_problem, HasSubstr("...\""));

    // The doubled backslashes leave JSON escapes in the text, so the reader unescapes them into
    // real control characters: an escape, U+0085 and a bell.
    const std::optional<FAILURE> escape_failure = failure_of(
        [&] { read_v("{\"ports\": [], \"\\u001b[2J\\u0085\\u0007\": 1}", READ::FIELDS); });
    ASSERT_TRUE(escape_failure);
    EXPECT_THAT(escape_failure->m_problem, HasSubstr("unknown field \"\\u001B[2J\\u0085\\u0007\""));
    for (const char c : escape_failure->m_problem) {
        // The cast matters where char is signed: a UTF-8 byte from 0x80 up would be negative there
        // and count as below 0x20. Printing int(c) shows the code instead of sending the control
        // character to the terminal.
        EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7F) << int(c);
    }
}

// A reader's switch takes a field by its place among the names, so each
// table of names must stand in its enum's order; a row out of place, left
// out or given twice must be refused.
enum TOY_FIELD : std::size_t
{
    FIRST,
    SECOND,
    THIRD,
    // Stands last so that it equals the number of fields, 3, and sizes the tables below.
    TOY_FIELD_COUNT,
};
// Each row stands at the index equal to its enumerator: FIRST is 0, SECOND 1 and THIRD 2.
constexpr std::array<NAMED_FIELD<TOY_FIELD>, TOY_FIELD_COUNT> IN_ORDER = {
    {{FIRST, "first"}, {SECOND, "second"}, {THIRD, "third"}}};
// Checked while compiling, so a table out of order stops the build before a test runs.
static_assert(in_field_order(IN_ORDER));
// Every field is present once, but the last two rows are swapped, so index 1 holds THIRD.
static_assert(!in_field_order(std::array<NAMED_FIELD<TOY_FIELD>, TOY_FIELD_COUNT>{
    {{FIRST, "first"}, {THIRD, "third"}, {SECOND, "second"}}}));
// An std::array accepts fewer rows than its size and fills up the rest, so a forgotten row
// compiles; the order check has to catch it.
static_assert(!in_field_order(std::array<NAMED_FIELD<TOY_FIELD>, TOY_FIELD_COUNT>{
    {{FIRST, "first"}, {SECOND, "second"}}}));
// The row count is right here, yet FIRST also takes the place of SECOND.
static_assert(!in_field_order(std::array<NAMED_FIELD<TOY_FIELD>, TOY_FIELD_COUNT>{
    {{FIRST, "first"}, {FIRST, "first"}, {THIRD, "third"}}}));

TEST(JsonValue, HandsAFieldNamedInATableItsOwnEnumerator)
{
    // The names come from the table, so the index given to the callback is also the enumerator.
    // Only "second" is required.
    const JSON_FIELDS fields("a toy, an object", field_names(IN_ORDER), {"second"});
    std::vector<std::size_t> seen;
    read_root(R"({"o": {"third": 3, "first": 1, "second": 2}})", [&](JSON_MEMBER& member) {
        member.m_value.fields(fields, [&](std::size_t field, JSON_VALUE child) {
            // Each value in the text is its field's enumerator plus one: "third" holds 3 and
            // arrives as field 2. A field handed the wrong index would break the match.
            EXPECT_EQ(child.int32(), static_cast<std::int32_t>(field) + 1);
            seen.push_back(field);
        });
    });
    // Fields arrive in the order of the text, not of the table. This also proves that the callback
    // ran for all three, without which the check inside it would pass unseen.
    EXPECT_EQ(seen, (std::vector<std::size_t>{THIRD, FIRST, SECOND}));
}

} // namespace
} // namespace pe_kv_host
