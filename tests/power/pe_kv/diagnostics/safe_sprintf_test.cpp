/*
 * Checks the printf-style formatter that answers a mismatch between format and arguments with a
 * description instead of an exception. The tests cover safe_sprintf as a whole and then its two
 * steps: try_sprintf, which reports failure by its result, and describe_format_mismatch, which
 * lists the format and the arguments.
 */
#include <stdexcept>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "power/pe_kv/diagnostics/safe_sprintf.h"

namespace {

// An argument that {} formatting rejects.
struct UNPRINTABLE
{};

} // namespace

template <>
struct fmt::formatter<UNPRINTABLE> : fmt::formatter<fmt::string_view>
{
    // The return type is spelled out because the body only throws and so gives nothing to deduce
    // the output iterator from.
    template <class CONTEXT>
    auto format(const UNPRINTABLE&, CONTEXT&) const -> decltype(std::declval<CONTEXT>().out())
    {
        throw fmt::format_error("cannot print");
    }
};

TEST(SafeSprintf, FormatsWhatFitsAndDescribesWhatDoesNot)
{
    // A conversion without an argument is a mismatch: "%s and %s" with only "one" gives the
    // description, not a partial "one and ". A surplus argument is none, so "no conversion" comes
    // back unchanged. Braces in a format are ordinary text and are copied into the description as
    // they stand.
    const struct
    {
        const char* m_format;
        const char* m_argument;
        std::string m_result;
    } cases[] = {
        {"PE_VOSKA : Unhandled power element type in annotate_power: %s.", "X",
         "PE_VOSKA : Unhandled power element type in annotate_power: X."},
        {"%s", "", ""},
        {"no conversion", "unused", "no conversion"},
        {"%5s|", "ab", "   ab|"},
        {"%d", "abc", "ERROR: args not compatible with format string\nformat: %d\narg[0]: abc\n"},
        {"%s and %s", "one",
         "ERROR: args not compatible with format string\nformat: %s and %s\narg[0]: one\n"},
        {"{} %d {0}", "braces",
         "ERROR: args not compatible with format string\nformat: {} %d {0}\narg[0]: braces\n"},
        {"%q", "bad", "ERROR: args not compatible with format string\nformat: %q\narg[0]: bad\n"},
        {"line\n%d", "x",
         "ERROR: args not compatible with format string\nformat: line\n%d\narg[0]: x\n"},
    };
    for (const auto& test_case : cases) {
        SCOPED_TRACE(test_case.m_format);
        const std::string result = safe_sprintf(test_case.m_format, test_case.m_argument);
        EXPECT_EQ(result, test_case.m_result);
        // This is the text that try_sprintf leaves after a failure; it must have been replaced by
        // the description.
        EXPECT_NE(result, "(unprintable)");
    }
}

TEST(SafeSprintf, TakesOtherArgumentTypesToo)
{
    EXPECT_EQ(safe_sprintf("%d and %s", 42, "text"), "42 and text");
    EXPECT_EQ(safe_sprintf("%s %d", std::string("x"), 42), "x 42");
    EXPECT_EQ(
        safe_sprintf("%d %d", 7, "seven"),
        "ERROR: args not compatible with format string\nformat: %d %d\narg[0]: 7\narg[1]: seven\n");
    EXPECT_EQ(safe_sprintf("no arguments"), "no arguments");
    EXPECT_EQ(safe_sprintf("%s"), "ERROR: args not compatible with format string\nformat: %s\n");
}

TEST(TrySprintf, LeavesUnprintableAfterAFailure)
{
    // Starting with old text shows that a failure overwrites the string, and the second call shows
    // that a success replaces the failure text rather than appending to it.
    std::string out = "previous";
    const char* text = "x";
    EXPECT_FALSE(try_sprintf(out, "%d", fmt::make_printf_args(text)));
    EXPECT_EQ(out, "(unprintable)");
    EXPECT_TRUE(try_sprintf(out, "<%s>", fmt::make_printf_args(text)));
    EXPECT_EQ(out, "<x>");
}

TEST(DescribeFormatMismatch, ListsEveryArgumentEvenAfterAnUnprintableOne)
{
    std::string out = "(unprintable)";
    const char* text = "first";
    const UNPRINTABLE unprintable;
    // The count, not the argument store, decides how many lines are listed: with 0, neither of the
    // two stored arguments appears.
    describe_format_mismatch(out, "%d %d", 0, fmt::make_format_args(text, unprintable));
    EXPECT_EQ(out, "ERROR: args not compatible with format string\nformat: %d %d\n");

    describe_format_mismatch(out, "%d %d", 2, fmt::make_format_args(text, unprintable));
    EXPECT_EQ(out, "ERROR: args not compatible with format string\nformat: %d %d\narg[0]: first\n"
                   "arg[1]: (unprintable)\n");

    // With the throwing argument first, its failure must stay within its own line and arg[1] must
    // still be listed.
    describe_format_mismatch(out, "%d %d", 2, fmt::make_format_args(unprintable, text));
    EXPECT_EQ(out, "ERROR: args not compatible with format string\nformat: %d %d\n"
                   "arg[0]: (unprintable)\narg[1]: first\n");
}
