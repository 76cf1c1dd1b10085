#include "reference_host/report/json_writer.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/reference_host/report/report_test_support.h"

namespace pe_kv_host {
namespace {

template <class WRITE>
std::string written(std::size_t line_depth, WRITE&& write)
{
    return pe_kv_host::written([&](REPORT_OUTPUT& output) {
        JSON_WRITER json(output, line_depth);
        write(json);
    });
}

TEST(JsonWriter, EscapesWhatJsonRequiresAndKeepsTheRest)
{
    const std::string text = std::string("q\"b\\s/n\nt\tr\rz") + '\0' + "\x1f\xc3\xa9~";
    const std::string json = written(0, [&](JSON_WRITER& writer) {
        writer.value(text);
        writer.end_document();
    });
    EXPECT_EQ(json, "\"q\\\"b\\\\s/n\\nt\\tr\\rz\\u0000\\u001f\xc3\xa9~\"\n");
    EXPECT_EQ(nlohmann::json::parse(json).get<std::string>(), text);
}

TEST(JsonWriter, FindsEveryByteToEscapeWhereverItStandsInALongText)
{
    // Long texts are searched eight bytes at a time: every ASCII byte, at
    // every place of such a step and across two.
    for (int byte = 0; byte < 0x80; ++byte) {
        for (std::size_t place = 0; place < 17; ++place) {
            std::string text(24, 'a');
            text[place] = static_cast<char>(byte);
            SCOPED_TRACE(testing::Message() << "byte " << byte << " at " << place);
            const std::string json = written(0, [&](JSON_WRITER& writer) { writer.value(text); });
            ASSERT_EQ(nlohmann::json::parse(json).get<std::string>(), text);
            ASSERT_EQ(json_string(text), json);
        }
    }
}

TEST(JsonWriter, WritesNumbersShortestAndNonFiniteAsNull)
{
    const std::string json = written(0, [](JSON_WRITER& writer) {
        writer.begin_array();
        writer.value(0.1F);
        writer.value(0.1);
        writer.value(312.5F);
        writer.value(1e300);
        writer.value(-0.0);
        writer.value(std::numeric_limits<double>::infinity());
        writer.value(std::numeric_limits<float>::quiet_NaN());
        writer.value(std::int64_t(-2147483648LL));
        writer.value(std::size_t(18446744073709551615ULL));
        writer.end_array();
    });
    EXPECT_EQ(json, "[0.1,0.1,312.5,1e+300,-0,null,null,-2147483648,18446744073709551615]");
    const nlohmann::json read = nlohmann::json::parse(json);
    EXPECT_EQ(read[0].get<float>(), 0.1F) << "reads back to the same float";
    EXPECT_EQ(read[1].get<double>(), 0.1);
}

// A writer keeps the texts of the numbers it wrote last: a number written
// again, after many others that share its slots, is written as a writer that
// never saw it writes it, and reads back to itself.
template <class NUMBER>
void check_numbers_written_again()
{
    std::vector<NUMBER> numbers = {NUMBER(0),
                                   -NUMBER(0),
                                   NUMBER(1),
                                   NUMBER(0.1),
                                   NUMBER(1289.0625),
                                   std::numeric_limits<NUMBER>::max(),
                                   std::numeric_limits<NUMBER>::lowest(),
                                   std::numeric_limits<NUMBER>::min(),
                                   std::numeric_limits<NUMBER>::denorm_min(),
                                   std::numeric_limits<NUMBER>::epsilon()};
    // Enough numbers, near each other and far apart, to fill every slot
    // many times over.
    for (int step = 1; step < 200; ++step) {
        numbers.push_back(NUMBER(1.3767111111111112) * NUMBER(step) / NUMBER(7));
        numbers.push_back(std::nextafter(NUMBER(1), NUMBER(2 + step)) * NUMBER(step));
    }
    // Each as a writer that never saw it writes it.
    std::vector<std::string> alone;
    for (const NUMBER number : numbers) {
        alone.push_back(written(0, [&](JSON_WRITER& writer) { writer.value(number); }));
    }
    // Every number three times, in three orders, each after the first.
    std::vector<std::size_t> order;
    for (std::size_t round = 0; round < 3; ++round) {
        for (std::size_t index = 0; index < numbers.size(); ++index) {
            order.push_back(index * (2 * round + 1) % numbers.size());
            order.push_back(0);
        }
    }
    const std::string json = written(0, [&](JSON_WRITER& writer) {
        writer.begin_array();
        for (const std::size_t index : order) {
            writer.value(numbers[index]);
        }
        writer.end_array();
    });
    std::string expected = "[";
    for (const std::size_t index : order) {
        expected += (expected.size() == 1 ? "" : ",") + alone[index];
    }
    EXPECT_EQ(json, expected + "]");
    // And each text reads back to its number (-0 reads back as 0).
    for (std::size_t index = 0; index < numbers.size(); ++index) {
        SCOPED_TRACE(alone[index]);
        EXPECT_EQ(nlohmann::json::parse(alone[index]).get<NUMBER>(), numbers[index]);
    }
}

TEST(JsonWriter, WritesANumberWrittenBeforeAsIfForTheFirstTime)
{
    check_numbers_written_again<double>();
    check_numbers_written_again<float>();
}

TEST(JsonWriter, PutsEachValueDownToTheLineDepthOnALineOfItsOwn)
{
    const std::string json = written(2, [](JSON_WRITER& writer) {
        writer.begin_object();
        writer.key("a");
        writer.begin_array();
        writer.begin_object();
        writer.key("b");
        writer.begin_array();
        writer.value(1);
        writer.value(2);
        writer.end_array();
        writer.key("c");
        writer.begin_object();
        writer.end_object();
        writer.end_object();
        writer.value("x");
        writer.end_array();
        writer.key("empty");
        writer.begin_array();
        writer.end_array();
        writer.end_object();
        writer.end_document();
    });
    EXPECT_EQ(json,
              "{\n  \"a\": [\n    {\"b\":[1,2],\"c\":{}},\n    \"x\"\n  ],\n  \"empty\": []\n}\n");
    EXPECT_TRUE(nlohmann::json::accept(json));
}

} // namespace
} // namespace pe_kv_host
