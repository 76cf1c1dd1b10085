/*
 * Pins down the edges of the host's conversions between text and integers: partial or missing
 * digits, values beyond the range of int, and bases that cannot be written. Tables drive the
 * conversions, with the text as the trace that identifies a failing row.
 */
#include <climits>
#include <string>

#include <gtest/gtest.h>

#include "host/gen_util.h"
#include "host/msg_internal_error.h"

TEST(GenAtoi, ReadsLikeStrtolAndClampsToInt)
{
    // Text without leading digits reads as 0, and trailing letters end the number. The limits are
    // tried exactly and one beyond, then with values too long for 64 bits, where the clamp must
    // still follow the sign.
    const struct
    {
        const char* m_text;
        int m_value;
    } cases[] = {
        {"0", 0},
        {"7", 7},
        {"007", 7},
        {"  42", 42},
        {"+5", 5},
        {"-13", -13},
        {"12abc", 12},
        {"", 0},
        {"abc", 0},
        {"-", 0},
        {" +", 0},
        {"2147483647", INT_MAX},
        {"2147483648", INT_MAX},
        {"99999999999999999999999", INT_MAX},
        {"-2147483648", INT_MIN},
        {"-2147483649", INT_MIN},
        {"-99999999999999999999999", INT_MIN},
    };
    for (const auto& test_case : cases) {
        SCOPED_TRACE(test_case.m_text);
        EXPECT_EQ(gen_atoi(test_case.m_text), test_case.m_value);
    }
}

TEST(GenItoa, WritesEveryBaseFromTwoToThirtySix)
{
    // LLONG_MIN has no positive counterpart in long long, so code that simply negated the value
    // first would overflow.
    const struct
    {
        long long m_value;
        int m_base;
        const char* m_text;
    } cases[] = {
        {0, 10, "0"},
        {7, 10, "7"},
        {23, 10, "23"},
        {-23, 10, "-23"},
        {255, 16, "ff"},
        {5, 2, "101"},
        {35, 36, "z"},
        {LLONG_MIN, 10, "-9223372036854775808"},
        {LLONG_MAX, 10, "9223372036854775807"},
    };
    for (const auto& test_case : cases) {
        SCOPED_TRACE(test_case.m_text);
        EXPECT_EQ(gen_itoa(test_case.m_value, test_case.m_base), test_case.m_text);
    }
}

TEST(GenItoa, ReportsABaseOutOfRange)
{
    // 1 and 37 are the nearest bases outside the range.
    for (const int base : {-1, 0, 1, 37}) {
        SCOPED_TRACE(base);
        try {
            gen_itoa(10, base);
            // Reached when gen_itoa returns instead of throwing; without it a silent success would
            // pass.
            ADD_FAILURE() << "no report";
        } catch (const MSG_INTERNAL_ERROR& report) {
            EXPECT_EQ(report.module(), "GEN");
            EXPECT_EQ(report.file(), "host/gen_util.cpp");
        }
    }
}
