// An element's internal error traced back to the design: the element's own
// place, and the input that it was reading, each as the design writes it.
#include "reference_host/flow/failure_trace.h"

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "reference_host/design/design_loader.h"
#include "reference_host/flow/engine_flow.h"

namespace pe_kv_host {
namespace {

using SHAPE = DESIGN_INPUT::SHAPE;

// Builds small designs in which one element raises an internal error, and checks where the error
// record places it. A table row gives the text of a block and of its failing element; the
// parameterised test joins them into a design, works out the element's line and column from that
// text, and compares them and the listed inputs with the record. Both tests run their text through
// one helper that keeps going past errors and returns the failed records. The last test covers a
// failing element that is a block itself.
struct INPUT
{
    // A JSON pointer into the whole design, so a row that expects an inherited value names the
    // block's member, not the sub-block's.
    std::string m_pointer;
    SHAPE m_shape;
    // The scalar as text, without quotes for a string; for an array its length in decimal, and
    // empty when the design gives nothing.
    std::string m_value;
};

struct TRACED_FAULT
{
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* m_name;
    // The block around the failing element, whose text is FAILING.
    std::string m_block_head;
    // Found again by searching the finished design, so this text must not occur earlier in it.
    std::string m_failing;
    std::vector<INPUT> m_inputs;
};

void PrintTo(const TRACED_FAULT& fault, std::ostream* out)
{
    *out << fault.m_name;
}

// A ZEB block whose sub-block reads one port's clock and scales one rail.
const std::string ZEB_HEAD = R"("instance": "top/pcie/zeb_0", "top_level_kind": 8809,
   "attributes": {"powermode_ac": "ENABLED"},
   "kind_attributes": {"9201": "250 MHz"},
   "defaults": {"vid_bin": true, "vid_max_voltage": 880, "supplies": {"3030": 800}},
)";
// A bare member without outer braces, so a row puts it last and closes the object itself.
const std::string MAP = R"("port_attr_map": {"ports": [{"kind": 21001, "attributes": [9201]}]})";
// Index 1 because the test puts a good block at index 0.
const std::string SUB = "/blocks/1/sub_blocks/0";

// The expected pointer shows where the lookup ended. A rail missing from the element's own
// supplies is reported there, as /blocks/1/sub_blocks/0/supplies/3030; with no supplies on the
// element, the place is the block's defaults, as /blocks/1/defaults/supplies/8263. The strings
// above must stay defined before this table, since namespace-scope objects of one file are
// initialised in order of definition.
const TRACED_FAULT TRACED_FAULTS[] = {
    {"frequency_refused_by_the_host",
     ZEB_HEAD,
     R"({"kind": 9522, "kind_attributes": {"9201": "156.25 Mhz"}, )" + MAP + "}",
     {{SUB + "/port_attr_map/ports/0/attributes/0", SHAPE::LITERAL, "9201"},
      {SUB + "/kind_attributes/9201", SHAPE::TEXT, "156.25 Mhz"}}},
    {"frequency_of_the_block",
     R"("instance": "top/pcie/zeb_0", "top_level_kind": 8809,
   "kind_attributes": {"9201": "fast"},
)",
     R"({"kind": 9522, )" + MAP + "}",
     {{SUB + "/port_attr_map/ports/0/attributes/0", SHAPE::LITERAL, "9201"},
      {"/blocks/1/kind_attributes/9201", SHAPE::TEXT, "fast"}}},
    {"frequency_empty",
     ZEB_HEAD,
     R"({"kind": 9522, "kind_attributes": {"9201": ""}, )" + MAP + "}",
     {{SUB + "/port_attr_map/ports/0/attributes/0", SHAPE::LITERAL, "9201"},
      {SUB + "/kind_attributes/9201", SHAPE::TEXT, ""}}},
    {"frequency_attribute_never_set",
     ZEB_HEAD,
     R"({"kind": 9522, "port_attr_map": {"ports": [{"kind": 21001, "attributes": [9299]}]}})",
     {{SUB + "/port_attr_map/ports/0/attributes/0", SHAPE::LITERAL, "9299"},
      {SUB + "/kind_attributes/9299", SHAPE::NOT_GIVEN, ""}}},
    {"port_attr_map_missing",
     ZEB_HEAD,
     R"({"kind": 9522})",
     {{SUB + "/port_attr_map", SHAPE::NOT_GIVEN, ""}}},
    {"port_attr_map_misplaced",
     ZEB_HEAD,
     R"({"kind": 9522, "port_attr_map": {"kind": 9000, "ports": []}})",
     {{SUB + "/port_attr_map/kind", SHAPE::LITERAL, "9000"}}},
    {"port_names_against_the_ports",
     ZEB_HEAD,
     R"({"kind": 9522, "port_names": [21001, 21002], )" + MAP + "}",
     {{SUB + "/port_attr_map/ports", SHAPE::ARRAY, "1"}}},
    {"rail_missing_from_the_elements_supplies",
     ZEB_HEAD,
     R"({"kind": 9522, "supplies": {"8263": 820}, "power": {"3030": 0.2}, )" + MAP + "}",
     {{SUB + "/supplies/3030", SHAPE::NOT_GIVEN, ""}}},
    {"rail_missing_from_the_defaults",
     ZEB_HEAD,
     R"({"kind": 9522, "power": {"8263": 0.2}, )" + MAP + "}",
     {{"/blocks/1/defaults/supplies/8263", SHAPE::NOT_GIVEN, ""}}},
    {"rail_not_positive",
     ZEB_HEAD,
     R"({"kind": 9522, "supplies": {"3030": -5}, "power": {"3030": 0.2}, )" + MAP + "}",
     {{SUB + "/supplies/3030", SHAPE::LITERAL, "-5"}}},
    {"base_export_false",
     ZEB_HEAD,
     R"({"kind": 9522, "base_vexo": {"result": false}, )" + MAP + "}",
     {{SUB + "/base_vexo/result", SHAPE::LITERAL, "false"}}},
    // Two attributes read one after the other, then checked: both named.
    {"attributes_read_together",
     R"("instance": "top/hssi/voska3_0/pair_0/ch_0", "top_level_kind": 8292,
   "attributes": {"powermode_ac_csr": "AC_XCVR_CSR_ON"},
)",
     R"({"kind": 8332, "attributes": {"bti_protected": ""},
      "port_attr_map": {"ports": []}})",
     {{"/blocks/1/attributes/powermode_ac_csr", SHAPE::TEXT, "AC_XCVR_CSR_ON"},
      {SUB + "/attributes/bti_protected", SHAPE::TEXT, ""}}},
    // The element's own kind, and an instance path that the host never
    // sees: no input of the design is named, only the element's place.
    {"kind_that_the_class_does_not_model", ZEB_HEAD, R"({"kind": 9516})", {}},
    {"empty_instance_path",
     R"("instance": "top/mem/duv_0/port_0", "top_level_kind": 15723,
   "defaults": {"global_heat_source": "MEM"},
)",
     R"({"kind": 15862, "instance_path": "", "port_attr_map": {"ports": []}})",
     {}},
};

// The records of the design's elements that reported an internal error.
std::vector<ELEMENT_RECORD> failed_elements(const std::string& text)
{
    std::vector<ELEMENT_RECORD> failed;
    // Keep-going is on: without it the first internal error would leave run as an exception, and
    // no record would be returned.
    ENGINE_FLOW(ENGINE_FLOW::OPTIONS{true, nullptr})
        .run(parse_design(text, "design.json"), [&](const DESIGN_BLOCK&, ELEMENT_RECORD record) {
            if (record.m_internal_error) {
                failed.push_back(std::move(record));
            }
        });
    return failed;
}

class FailureTrace : public testing::TestWithParam<TRACED_FAULT>
{};

TEST_P(FailureTrace, NamesTheElementsPlaceAndTheInputItWasReading)
{
    const TRACED_FAULT& fault = GetParam();
    // A good block first, so that pointers and lines are not the first ones.
    const std::string text = R"({"format_version": 2, "blocks": [
  {"instance": "top/pcie/zeb_9", "top_level_kind": 8809},
  {)" + fault.m_block_head + R"(   "sub_blocks": [
    )" + fault.m_failing + "]}]}";
    const std::size_t at = text.find(fault.m_failing);
    const std::size_t line = 1 + static_cast<std::size_t>(std::count(
                                     text.begin(), text.begin() + static_cast<long>(at), '\n'));
    // The distance from the preceding newline is already a column counted from 1: four blanks of
    // indent give 5.
    const std::size_t column = at - text.rfind('\n', at);

    const std::vector<ELEMENT_RECORD> failed = failed_elements(text);
    // Also proves that neither the good block nor the enclosing one failed, and guards the index
    // below.
    ASSERT_EQ(failed.size(), 1U);
    const INTERNAL_ERROR_RECORD& error = *failed[0].m_internal_error;
    EXPECT_EQ(error.m_element_pointer, SUB);
    EXPECT_EQ(error.m_element_line, line);
    EXPECT_EQ(error.m_element_column, column);
    // Fatal on a mismatch, since the loop indexes both lists by the expected count.
    ASSERT_EQ(error.m_inputs.size(), fault.m_inputs.size()) << error.m_message;
    for (std::size_t index = 0; index < fault.m_inputs.size(); ++index) {
        SCOPED_TRACE(index);
        const DESIGN_INPUT& input = error.m_inputs[index];
        const INPUT& expected = fault.m_inputs[index];
        EXPECT_EQ(input.m_pointer, expected.m_pointer);
        EXPECT_EQ(input.m_shape, expected.m_shape);
        // An array is compared by its length: the port_names row expects 1, as the map holds one
        // port against two names.
        EXPECT_EQ(input.m_shape == SHAPE::ARRAY ? std::to_string(input.m_length) : input.m_value,
                  expected.m_value);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, FailureTrace, testing::ValuesIn(TRACED_FAULTS),
                         [](const testing::TestParamInfo<TRACED_FAULT>& info) {
                             return std::string(info.param.m_name);
                         });

TEST(FailureTrace, NamesATopLevelElementByItsBlock)
{
    // The block names a class that refuses its kind as it is built.
    const std::string text = "{\"format_version\": 1, \"blocks\": [\n"
                             "  {\"instance\": \"top/z\", \"top_level_kind\": 8292, "
                             "\"class\": \"PE_KV_ZEB\"}]}";
    const std::vector<ELEMENT_RECORD> failed = failed_elements(text);
    ASSERT_EQ(failed.size(), 1U);
    const INTERNAL_ERROR_RECORD& error = *failed[0].m_internal_error;
    EXPECT_EQ(error.m_operation, OPERATION::CONSTRUCT);
    EXPECT_EQ(error.m_element_pointer, "/blocks/0");
    EXPECT_EQ(error.m_element_line, 2U);
    EXPECT_EQ(error.m_element_column, 3U);
    EXPECT_TRUE(error.m_inputs.empty());
}

} // namespace
} // namespace pe_kv_host
