// What the reports for people make of numbers and texts: significant digits
// with SI prefixes, escaped and cut texts, aligned columns.
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "reference_host/report/readable_numbers.h"
#include "reference_host/report/text_table.h"
#include "reference_host/text/html_text.h"
#include "reference_host/text/shown_text.h"
#include "tests/reference_host/report/report_test_support.h"

namespace pe_kv_host {
namespace {

// si_text reads its input as value times ten to the exponent, rounds to the significant digits
// asked for and keeps trailing zeros: 0.0175 W is 17.50 mW to four digits and 18 mW to two. The
// sign flag adds a plus to a positive value.
TEST(ReadableNumbers, RoundOnceToTheDigitsWithAPrefixThatLeavesOneToThreeBeforeThePoint)
{
    struct CASE
    {
        double m_value;
        int m_exponent;
        int m_digits;
        bool m_sign;
        const char* m_expected;
    };
    // The case of 17 digits shows that the exponent shifts decimal digits and does not divide the
    // double: the seventeenth digit of 0.1 is a 1, which a binary division by 1000 would round
    // away. With one digit, 0.1 W still reads 100 mW, because zeros fill the places up to the
    // point.
    const CASE cases[] = {
        {0.013546875, 0, 4, false, "13.55 mW"},
        {0.9895, 0, 4, false, "989.5 mW"},
        {1.088016796875, 0, 4, false, "1.088 W"},
        {0.0175, 0, 4, false, "17.50 mW"},
        {0.0175, 0, 2, false, "18 mW"},
        {0.1, 0, 1, false, "100 mW"},
        {123456.0, 0, 3, false, "123 kW"},
        {0.0, 0, 4, false, "0 W"},
        {-0.0070763, 0, 4, true, "-7.076 mW"},
        {0.09852, 0, 4, true, "+98.52 mW"},
        // Rounding that reaches the next prefix moves to it.
        {0.99996, 0, 4, false, "1.000 W"},
        {999.96e-6, 0, 4, false, "1.000 mW"},
        // The design's unit moves the point, exactly.
        {125.0, -3, 4, false, "125.0 mW"},
        {0.5, -6, 4, false, "500.0 nW"},
        {3.0, -9, 4, false, "3.000 nW"},
        {0.1, -3, 17, false, "100.00000000000001 uW"},
        // Beyond the prefixes, the exponent form.
        {1.2345e-20, 0, 3, false, "1.23e-20 W"},
        {1.7e308, 0, 2, false, "1.7e308 W"},
        {HUGE_VAL, 0, 4, false, "overflow"},
    };
    for (const CASE& test_case : cases) {
        SCOPED_TRACE(test_case.m_expected);
        EXPECT_EQ(si_text(test_case.m_value, test_case.m_exponent, test_case.m_digits, "W",
                          test_case.m_sign),
                  test_case.m_expected);
    }
}

TEST(ReadableNumbers, GiveEachQuantityItsUnit)
{
    // Powers and changes come in the unit named here, toggle rates in Mtr/s. A factor of exactly 1
    // is written without the zeros that four digits would give it.
    const READABLE_NUMBERS numbers(4, POWER_UNIT::MW);
    EXPECT_EQ(numbers.power(13.546875), "13.55 mW");
    EXPECT_EQ(numbers.change(-1.5), "-1.500 mW");
    EXPECT_EQ(numbers.toggle_rate(312.5F), "312.5 Mtr/s");
    EXPECT_EQ(numbers.toggle_rate(3000.0F), "3.000 Gtr/s");
    EXPECT_EQ(numbers.factor(1.12890625), "1.129");
    EXPECT_EQ(numbers.factor(1.0), "1");
    EXPECT_EQ(READABLE_NUMBERS(2, POWER_UNIT::W).factor(1.13), "1.1");
    const READABLE_NUMBERS three(3, POWER_UNIT::W);
    // Shares keep significant digits, not decimals: 7.186 / 45600 is 0.01576 %, written 0.0158 %.
    // A whole that is zero or infinite gives a dash, since there is no ratio to show.
    EXPECT_EQ(three.share(1.0, 3.0), "33.3 %");
    EXPECT_EQ(three.share(7.186, 45600.0), "0.0158 %");
    EXPECT_EQ(three.share(2.0, 2.0), "100 %");
    EXPECT_EQ(three.share(0.0, 2.0), "0.00 %");
    EXPECT_EQ(three.share(1e-30, 1.0), "1e-28 %");
    EXPECT_EQ(three.share(1.0, 0.0), "-");
    EXPECT_EQ(three.share(1.0, HUGE_VAL), "-");
    EXPECT_EQ(numbers.share(1.0, 3.0), "33.33 %");
    EXPECT_EQ(numbers.share(2.0, 2.0), "100.0 %");
}

// A zero change is written in the prefix of what did not change, a share of
// a figure near the range of a double is divided before it is multiplied,
// and neither ever reads "inf" or "nan".
TEST(ReadableNumbers, NeverMisleadAtZeroOrNearTheLimit)
{
    const READABLE_NUMBERS numbers(4, POWER_UNIT::W);
    // The second argument is the figure that stayed the same: 0.16 W would read 160.0 mW, so its
    // zero change reads 0 mW. An infinite figure lends no prefix.
    EXPECT_EQ(numbers.change(0.0, 0.16), "0 mW");
    EXPECT_EQ(numbers.change(0.0, 2.5), "0 W");
    EXPECT_EQ(numbers.change(0.0), "0 W");
    EXPECT_EQ(numbers.change(0.0, HUGE_VAL), "0 W");
    // Multiplied by 100 first, 1.7e308 would pass the largest double, about 1.8e308, and become
    // infinite.
    EXPECT_EQ(numbers.share(1.7e308, 1.7e308), "100.0 %");
    EXPECT_EQ(numbers.share(0.85e308, 1.7e308), "50.00 %");
    EXPECT_EQ(numbers.share(-1.0, 4.0), "-25.00 %");
    for (const double part : {1.7e308, -1.7e308, 1e-300, HUGE_VAL, std::nan("")}) {
        for (const double whole : {1.7e308, 1e-300, -1.0, HUGE_VAL, std::nan("")}) {
            const std::string share = numbers.share(part, whole);
            SCOPED_TRACE(share);
            EXPECT_EQ(share.find("inf"), std::string::npos);
            EXPECT_EQ(share.find("nan"), std::string::npos);
        }
    }
}

TEST(ShownText, EscapesWhatDrivesATerminalAndCutsWhatWouldFloodIt)
{
    struct CASE
    {
        const char* m_name;
        std::string m_text;
        std::size_t m_limit;
        CUT m_cut;
        std::string m_expected;
    };
    // The dots count towards the limit: seven x and three dots make ten. A byte that is not valid
    // UTF-8 counts as one character although its escape takes four, so 20 bytes of 0xC3 cut to 8
    // leave five escapes and the dots. The literal in c1_control is split because its hex escape
    // would otherwise take the b as a further digit.
    const CASE cases[] = {
        {"plain", "top/a/b", 60, CUT::END, "top/a/b"},
        {"escape_sequence", "top/\x1b[2J/\x9b", 60, CUT::END, "top/\\u001B[2J/\\x9B"},
        {"c1_control",
         "a\xc2\x9b"
         "b",
         60, CUT::END, "a\\u009Bb"},
        {"line_breaks", "a\nb\rc\td", 60, CUT::END, "a\\nb\\rc\\td"},
        {"utf8_kept", "top/\xc3\xa9t\xc3\xa9", 60, CUT::END, "top/\xc3\xa9t\xc3\xa9"},
        {"cut_at_the_end", std::string(300, 'x'), 10, CUT::END, "xxxxxxx..."},
        {"cut_at_the_start", "top/" + std::string(100, 'a') + "/ch_0", 12, CUT::START,
         "...aaaa/ch_0"},
        // Characters, not bytes, are counted: a cut never splits one.
        {"cut_counts_characters", std::string(20, '\xc3') + "", 8, CUT::END,
         "\\xC3\\xC3\\xC3\\xC3\\xC3..."},
        {"cut_utf8", "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", 4, CUT::END, "\xc3\xa9..."},
    };
    for (const CASE& test_case : cases) {
        SCOPED_TRACE(test_case.m_name);
        EXPECT_EQ(shown_text(test_case.m_text, test_case.m_limit, test_case.m_cut),
                  test_case.m_expected);
    }
}

TEST(ShownText, HtmlTextEscapesMarkupAsWell)
{
    EXPECT_EQ(html_text("<script>alert('x')</script>&\"\x1b"),
              "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;&amp;&quot;\\u001B");
}

TEST(TextTable, AlignsNamesLeftAndNumbersRightCountingCharacters)
{
    TEXT_TABLE table({{"name", TEXT_TABLE::ALIGN::LEFT}, {"power", TEXT_TABLE::ALIGN::RIGHT}});
    table.add_row({"top/\xc3\xa9", "1.000 W"});
    table.add_row({"top/longer", "13.55 mW"});
    table.add_row({"", ""});
    // The label and its indent of two fill ten columns, which are blank on the lines below. Names
    // pad to the ten characters of top/longer; padding by bytes would set the power beside the
    // two-byte character one column too far left.
    const std::string text =
        written([&table](REPORT_OUTPUT& output) { table.write(output, 10, "label"); });
    EXPECT_EQ(text, "  label   name           power\n"
                    "          top/\xc3\xa9        1.000 W\n"
                    "          top/longer  13.55 mW\n"
                    "\n");
    EXPECT_THROW(table.add_row({"one cell"}), std::logic_error);
}

} // namespace
} // namespace pe_kv_host
