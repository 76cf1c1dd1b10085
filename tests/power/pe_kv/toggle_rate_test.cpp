/*
 * Checks how annotating an element turns its port attribute map into toggle rates. The map has a
 * node per port, and each port node has one attribute node below it; the attribute's text is
 * parsed as a frequency and twice that value is recorded for the port. The walk follows the order
 * of the map and stops at the first fault, so rates recorded before it remain. The map's presence
 * and the number of port names are checked before the first rate is set.
 */
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/host_call_journal.h"
#include "tests/support/element_test_support.h"

using namespace pe_kv_test;

// The ports are listed as 30, 10, 20 so that a walk sorted by kind would fail. Attributes 103, 101
// and 102 read as 3, 1 and 2 here, which gives 6.0, 2.0 and 4.0.
TEST(ToggleRate, SetsTwiceTheFrequencyOfEveryPortInOrder)
{
    for (const ELEMENT_CLASS element_class : ALL_CLASSES) {
        SCOPED_TRACE(info(element_class).m_name);
        MAPPED_ELEMENT mapped(
            element_class,
            {{kind(30), {kind(103)}}, {kind(10), {kind(101)}}, {kind(20), {kind(102)}}});
        mapped.annotate();
        const std::vector<PE_TOGGLE_RATE> expected{
            {kind(30), 6.0F}, {kind(10), 2.0F}, {kind(20), 4.0F}};
        EXPECT_EQ(mapped.rates(), expected);
        // Each run sets every rate once more, read afresh.
        mapped.m_element->set_attribute_value(kind(101), "5");
        mapped.annotate();
        ASSERT_EQ(mapped.rates().size(), 6U);
        // Rates are appended, not replaced: the second run fills indexes 3 to 5, and port 10,
        // second in the map, lands at 4 with twice the new value 5.
        EXPECT_EQ(mapped.rates()[4], (PE_TOGGLE_RATE{kind(10), 10.0F}));
    }
}

// No ports and no port names agree in number, so the count check passes and the walk has nothing
// to do. An empty map is valid, unlike a missing one, which is reported.
TEST(ToggleRate, AnEmptyMapSetsNothing)
{
    for (const ELEMENT_CLASS element_class : ALL_CLASSES) {
        SCOPED_TRACE(info(element_class).m_name);
        MAPPED_ELEMENT mapped(element_class, {});
        EXPECT_FALSE(report_of([&] { mapped.annotate(); }).has_value());
        EXPECT_TRUE(mapped.rates().empty());
    }
}

// A number without a unit counts as MHz, so 156.25, 156.25 MHz and 0.15625 GHz all give 312.5.
// Doubling a float changes only its exponent, so even 0.1 gives exactly 0.2F and the comparison
// can be exact.
TEST(ToggleRate, TheRateIsExactlyTwiceTheParsedFrequency)
{
    const struct
    {
        const char* m_text;
        float m_rate;
    } cases[] = {
        {"156.25", 312.5F},
        {"156.25 MHz", 312.5F},
        {"0.15625 GHz", 312.5F},
        {"322.265625", 644.53125F},
        {"0.1", 0.2F},
        {"0", 0.0F},
        // The largest float frequency doubles to infinity, in float.
        {"3.4028234663852886e38", std::numeric_limits<float>::infinity()},
    };
    for (const ELEMENT_CLASS element_class : ALL_CLASSES) {
        for (const auto& test_case : cases) {
            SCOPED_TRACE(std::string(info(element_class).m_name) + " " + test_case.m_text);
            MAPPED_ELEMENT mapped(element_class, {{kind(10), {kind(101)}}});
            mapped.m_element->set_attribute_value(kind(101), test_case.m_text);
            mapped.annotate();
            ASSERT_EQ(mapped.rates().size(), 1U);
            EXPECT_EQ(mapped.rates()[0].m_rate, test_case.m_rate);
        }
    }
}

// Three ports are set against too few names, too many and none. The rates stay empty although each
// port is sound, which shows that the count is compared before the walk and not during it.
TEST(ToggleRate, ChecksThePortNameCountBeforeAnyRate)
{
    for (const ELEMENT_CLASS element_class : ALL_CLASSES) {
        for (const int port_names : {2, 4, 0}) {
            SCOPED_TRACE(std::string(info(element_class).m_name) + " " +
                         std::to_string(port_names) + " port names");
            MAPPED_ELEMENT mapped(
                element_class,
                {{kind(10), {kind(101)}}, {kind(20), {kind(102)}}, {kind(30), {kind(103)}}});
            // Parentheses matter here: they ask for that many copies of kind 10, where braces
            // would ask for a list of elements.
            mapped.m_element->set_bcm_port_names(
                std::vector<GRX_MICRO_TNODES_ENUM>(static_cast<std::size_t>(port_names), kind(10)));
            expect_report(element_class, "m_bcm_port_names.size() == children.size()",
                          [&] { mapped.annotate(); });
            EXPECT_TRUE(mapped.rates().empty());
        }
    }
}

// Neither port is named 99, yet both get their rates under the kinds found in the map. Only the
// number of names has to agree.
TEST(ToggleRate, PortNamesAreCountedNotMatched)
{
    MAPPED_ELEMENT mapped(ELEMENT_CLASS::ZEB, {{kind(10), {kind(101)}}, {kind(20), {kind(102)}}});
    mapped.m_element->set_bcm_port_names({kind(99), kind(99)});
    mapped.annotate();
    const std::vector<PE_TOGGLE_RATE> expected{{kind(10), 2.0F}, {kind(20), 4.0F}};
    EXPECT_EQ(mapped.rates(), expected);
}

// The fault sits in the middle of three ports: port 10 before it keeps its rate of 2.0, and port
// 30 after it is never reached even though it is sound.
TEST(ToggleRate, AFaultyPortStopsTheWalkThere)
{
    const struct
    {
        const char* m_what;
        std::vector<GRX_MICRO_TNODES_ENUM> m_second_attributes;
        const char* m_second_value;
        const char* m_message;
    } cases[] = {
        {"no attribute node", {}, "2", "attribute_children.size() == 1"},
        {"two attribute nodes", {kind(102), kind(103)}, "2", "attribute_children.size() == 1"},
        {"an empty attribute value", {kind(102)}, "", "!clk_freq_str.empty()"},
        {"an attribute without a value", {kind(150)}, nullptr, "!clk_freq_str.empty()"},
    };
    for (const ELEMENT_CLASS element_class : ALL_CLASSES) {
        for (const auto& test_case : cases) {
            SCOPED_TRACE(std::string(info(element_class).m_name) + ", second port with " +
                         test_case.m_what);
            MAPPED_ELEMENT mapped(element_class, {{kind(10), {kind(101)}},
                                                  {kind(20), test_case.m_second_attributes},
                                                  {kind(30), {kind(103)}}});
            // A null value means that no attribute is set. That case uses kind 150, because 102
            // already has a value in this fixture, and it fails the same check as an empty text.
            if (test_case.m_second_value != nullptr) {
                mapped.m_element->set_attribute_value(kind(102), test_case.m_second_value);
            }
            expect_report(element_class, test_case.m_message, [&] { mapped.annotate(); });
            EXPECT_EQ(mapped.rates(), (std::vector<PE_TOGGLE_RATE>{{kind(10), 2.0F}}));
        }
    }
}

TEST(ToggleRate, TheRateGoesToThePortNotToItsAttribute)
{
    for (const ELEMENT_CLASS element_class : ALL_CLASSES) {
        SCOPED_TRACE(info(element_class).m_name);
        // Port kind 101 reads attribute 105: the value of attribute 101 is
        // never read, and no rate is set for 105.
        MAPPED_ELEMENT mapped(element_class, {{kind(101), {kind(105)}}});
        mapped.annotate();
        // Attribute 105 reads as 5, hence 10.0. Taking the port's own kind as the attribute would
        // find 1 and give 2.0.
        EXPECT_EQ(mapped.rates(), (std::vector<PE_TOGGLE_RATE>{{kind(101), 10.0F}}));
    }
}

// Attribute 500 is set on the top only, never on the element, so the rate of 312.5 can come only
// from a read that goes up to the parent.
TEST(ToggleRate, ReadsBlockAttributesThroughTheParent)
{
    MAPPED_ELEMENT mapped(ELEMENT_CLASS::VOSKA3, {{kind(10), {kind(500)}}});
    mapped.m_block.top().set_attribute_value(kind(500), "156.25");
    mapped.annotate();
    EXPECT_EQ(mapped.rates(), (std::vector<PE_TOGGLE_RATE>{{kind(10), 312.5F}}));
}

TEST(ToggleRate, AMissingMapIsReportedBeforeAnyChildIsRead)
{
    for (const ELEMENT_CLASS element_class : ALL_CLASSES) {
        SCOPED_TRACE(info(element_class).m_name);
        BLOCK block(element_class);
        const std::unique_ptr<PE> element = block.sub_block(mapped_kind(element_class));
        // A map for another kind is no map for this one.
        block.add_port_attr_map(*element, kind(1), {});
        // Starts after the block and the other kind's map are built, so their host calls stay out
        // of the exact list compared below.
        HOST_CALL_JOURNAL journal;
        expect_report(element_class, "port_attr_map_root",
                      [&] { annotate_toggle_rate(element_class, *element); });
        // One move looks for the map's root and the report follows at once. A walk that went on
        // would add further calls to this list.
        EXPECT_EQ(journal.calls(), (std::vector<HOST_CALL>{HOST_CALL::PE_MOVE_TO_MICRO_TNODE,
                                                           HOST_CALL::MSG_INTERNAL_ERROR_REPORT}));
    }
}

// The two elements share node, parent and path, so their kind is what must select the map. Each
// map has a different port and attribute, which makes a mix-up visible in both the port and the
// rate.
TEST(ToggleRate, EachSubBlockKindReadsItsOwnMap)
{
    for (const ELEMENT_CLASS element_class : ALL_CLASSES) {
        SCOPED_TRACE(info(element_class).m_name);
        const GRX_MICRO_TNODES_ENUM first_kind = mapped_kind(element_class);
        // A second kind that has a map of its own in the same class. It has to differ from
        // first_kind, or both elements would read one map.
        const GRX_MICRO_TNODES_ENUM second_kind =
            element_class == ELEMENT_CLASS::VOSKA3 ? kind(8335)
            : element_class == ELEMENT_CLASS::ZEB  ? kind(9525)
                                                   : kind(15860);
        BLOCK block(element_class);
        // Both elements share one node, under which both maps hang.
        const GRX_DAG_NODE node = block.graph().add_child(block.top_node(), first_kind);
        // The path down from the element's node is 8741, then the element's kind, then the port,
        // then the attribute.
        const GRX_DAG_NODE maps = block.graph().add_child(node, 8741);
        const GRX_DAG_NODE first_map = block.graph().add_child(maps, first_kind);
        const GRX_DAG_NODE second_map = block.graph().add_child(maps, second_kind);
        block.graph().add_child(block.graph().add_child(first_map, 11), 101);
        block.graph().add_child(block.graph().add_child(second_map, 22), 102);
        block.top().set_attribute_value(kind(101), "1");
        block.top().set_attribute_value(kind(102), "2");

        const std::unique_ptr<PE> first =
            make_element(element_class, 1, first_kind, node, &block.top(), "top/a/b/pair_1/ch_0");
        const std::unique_ptr<PE> second =
            make_element(element_class, 2, second_kind, node, &block.top(), "top/a/b/pair_1/ch_0");
        // One name each, to match the single port in each map; otherwise the count check would
        // report before a rate is set.
        first->set_bcm_port_names({kind(11)});
        second->set_bcm_port_names({kind(22)});
        annotate_toggle_rate(element_class, *first);
        annotate_toggle_rate(element_class, *second);
        // With the maps swapped, the first element would hold port 22 at 4.0 instead of port 11 at
        // 2.0.
        EXPECT_EQ(first->get_toggle_rates(), (std::vector<PE_TOGGLE_RATE>{{kind(11), 2.0F}}));
        EXPECT_EQ(second->get_toggle_rates(), (std::vector<PE_TOGGLE_RATE>{{kind(22), 4.0F}}));
    }
}

// The text is not empty, so it passes the element's own check and fails only when it is parsed.
// The report therefore carries the module PE, and the first port's rate is already recorded by
// then.
TEST(ToggleRate, TheHostReportsTextThatIsNotAFrequency)
{
    MAPPED_ELEMENT mapped(ELEMENT_CLASS::DUV, {{kind(10), {kind(101)}}, {kind(20), {kind(102)}}});
    mapped.m_element->set_attribute_value(kind(102), "fast");
    const std::optional<MSG_INTERNAL_ERROR> report = report_of([&] { mapped.annotate(); });
    ASSERT_TRUE(report.has_value());
    EXPECT_EQ(report->module(), "PE");
    EXPECT_EQ(mapped.rates(), (std::vector<PE_TOGGLE_RATE>{{kind(10), 2.0F}}));
}
