/*
 * Exercises the base element class directly: its place under a parent, its attributes, frequency
 * parsing, recorded calls, report export, copying and defaults. Attribute look-ups start at the
 * element and climb the parent pointers, while setters write to the element they are called on.
 * Parsing needs no element and throws an internal error on text it does not accept. The expected
 * strings and floats are compared exactly, so a change in output format or rounding shows up here.
 */
#include <cmath>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/grx_micro_tnodes_dag.h"
#include "host/msg_internal_error.h"
#include "host/pe.h"

namespace {

// A plain element of the engine, with the protected services of PE opened up
// the way a derived element class sees them.
class PLAIN_PE : public PE
{
public:
    using PE::annotate_power_ippwrmod;
    using PE::get_datarate_from_string;
    using PE::PE;
};

// Lets the tests use kinds by number, including ones that have no named enumerator.
constexpr GRX_MICRO_TNODES_ENUM kind(int value)
{
    return GRX_MICRO_TNODES_ENUM(value);
}

} // namespace

TEST(Pe, DerivesTheTopLevelKindFromTheParent)
{
    GRX_MICRO_TNODES_DAG graph;
    const GRX_DAG_NODE top_node = graph.add_node(GRX_MICRO_TNODES_Z1565A);
    const GRX_DAG_NODE sub_node = graph.add_child(top_node, 9522);
    PLAIN_PE top(1, GRX_MICRO_TNODES_Z1565A, top_node, nullptr);
    // The child keeps a plain pointer to its parent. Declaring top first means it is destroyed
    // last, so the pointer stays valid for the child's whole life.
    PLAIN_PE sub(2, kind(9522), sub_node, &top);
    // A third level, on the same graph node as sub, shows that the top-level kind is handed down
    // through more than one parent.
    PLAIN_PE sub_of_sub(3, kind(9523), sub_node, &sub);

    EXPECT_EQ(top.get_top_level_type(), GRX_MICRO_TNODES_Z1565A);
    EXPECT_EQ(sub.get_top_level_type(), GRX_MICRO_TNODES_Z1565A);
    EXPECT_EQ(sub_of_sub.get_top_level_type(), GRX_MICRO_TNODES_Z1565A);
    EXPECT_EQ(sub.get_type(), kind(9522));
    EXPECT_EQ(sub.get_node(), sub_node);
    EXPECT_EQ(sub.get_parent(), &top);
    EXPECT_EQ(sub.get_id(), 2);
    // Category and model group hold UNSET_CODE until something sets them; the details dump prints
    // it as -1.
    EXPECT_EQ(sub.get_category(), PE_BASE::UNSET_CODE);
    EXPECT_EQ(sub.get_model_group(), PE_BASE::UNSET_CODE);
    EXPECT_TRUE(sub.is_used());
    // A kind without a name is written as its number inside the enum's name, while a named one is
    // written by name.
    EXPECT_EQ(sub.get_type_str(), "GRX_MICRO_TNODES_ENUM(9522)");
    EXPECT_EQ(top.get_type_str(), "GRX_MICRO_TNODES_Z1565A");
}

TEST(Pe, ReadsAttributesFromTheElementThenItsParents)
{
    PLAIN_PE top(1, GRX_MICRO_TNODES_Z1545A, GRX_DAG_NODE(), nullptr);
    PLAIN_PE sub(2, kind(8332), GRX_DAG_NODE(), &top);
    top.set_attribute_value("powermode_ac_csr", "ON");
    top.set_attribute_value(kind(100), "156.25");
    sub.set_attribute_value(kind(100), "200");
    // Setting the same kind again replaces the value, so "200" must not be seen below.
    sub.set_attribute_value(kind(100), "250");

    EXPECT_EQ(sub.get_attribute_value(std::string("powermode_ac_csr")), "ON");
    EXPECT_EQ(sub.get_attribute_value(kind(100)), "250");
    // The child's value hides the parent's without changing it.
    EXPECT_EQ(top.get_attribute_value(kind(100)), "156.25");
    // A name found nowhere up the chain reads as an empty string, so a caller cannot tell it from
    // an attribute set to empty text.
    EXPECT_EQ(sub.get_attribute_value(std::string("missing")), "");
    EXPECT_EQ(sub.get_attribute_value(kind(101)), "");
    // Kinds and names are separate sets.
    EXPECT_EQ(sub.get_attribute_value(std::string("100")), "");
}

TEST(Pe, KeepsKindsAndNamesApartWhetherFewOrMany)
{
    // A few attributes are searched in a list, many through an index.
    for (const int others : {0, 100}) {
        SCOPED_TRACE(others);
        PLAIN_PE element(7, kind(8332), GRX_DAG_NODE(), nullptr);
        for (int other = 0; other < others; ++other) {
            // The fillers use kinds 1000 to 1099 and names with a prefix, so they cannot collide
            // with the keys 0, 100 and 101 tested below.
            element.set_attribute_value(kind(1000 + other), "other");
            element.set_attribute_value("other_" + std::to_string(other), "other");
        }
        // Zero and the empty name are ordinary keys. Storage that used either as a mark for a free
        // slot would lose these two values.
        element.set_attribute_value(kind(0), "kind zero");
        element.set_attribute_value("", "empty name");
        element.set_attribute_value(kind(100), "kind 100");
        element.set_attribute_value("100", "name 100");
        element.set_attribute_value(kind(100), "kind 100 again");

        EXPECT_EQ(element.get_attribute_value(kind(0)), "kind zero");
        EXPECT_EQ(element.get_attribute_value(std::string()), "empty name");
        EXPECT_EQ(element.get_attribute_value(kind(100)), "kind 100 again");
        EXPECT_EQ(element.get_attribute_value(std::string("100")), "name 100");
        // With 101 set neither as a kind nor as a name, both look-ups must miss, however many
        // other attributes there are.
        EXPECT_EQ(element.get_attribute_value(kind(101)), "");
        EXPECT_EQ(element.get_attribute_value(std::string("101")), "");
    }
}

TEST(Pe, ListsAttributesByKindThenByNameInTheOrderFirstSet)
{
    PLAIN_PE element(7, kind(8332), GRX_DAG_NODE(), nullptr);
    element.set_attribute_value(kind(100), "first");
    element.set_attribute_value("b", "second");
    element.set_attribute_value(kind(0), "kind zero");
    element.set_attribute_value("", "empty name");
    element.set_attribute_value("a", "third");
    // Replacing a value keeps the attribute's first position, so kind 100 stays at the head of the
    // list.
    element.set_attribute_value(kind(100), "replaced");

    std::ostringstream details;
    element.dump_power_element_details(details);
    // Kinds come before names even though "b" was set before kind 0. The empty name leaves two
    // spaces before the equals sign, and an element without a parent is its own top level.
    EXPECT_EQ(details.str(), "PE 7 GRX_MICRO_TNODES_ENUM(8332)\n"
                             "  top level: GRX_MICRO_TNODES_ENUM(8332)\n"
                             "  category: -1, model group: -1, used: yes\n"
                             "  attribute GRX_MICRO_TNODES_ENUM(100) = \"replaced\"\n"
                             "  attribute GRX_MICRO_TNODES_ENUM(0) = \"kind zero\"\n"
                             "  attribute b = \"second\"\n"
                             "  attribute  = \"empty name\"\n"
                             "  attribute a = \"third\"\n");
}

TEST(Pe, ReadsEachOfManyAttributesThroughTheParent)
{
    constexpr int COUNT = 20000;
    PLAIN_PE top(1, GRX_MICRO_TNODES_Z1545A, GRX_DAG_NODE(), nullptr);
    PLAIN_PE sub(2, kind(8332), GRX_DAG_NODE(), &top);
    for (int round = 0; round < 2; ++round) {
        for (int index = 0; index < COUNT; ++index) {
            // The second round overwrites each value, for example "5" with "5+". A look-up that
            // still found the first entry would return the text without the plus sign.
            const std::string value = std::to_string(index) + (round == 0 ? "" : "+");
            top.set_attribute_value(kind(index), value);
            top.set_attribute_value("attribute_" + std::to_string(index), value);
        }
    }
    // One kind, 10000, is also set on the child and must win there, while the attribute of the
    // same number by name still comes from the parent.
    sub.set_attribute_value(kind(COUNT / 2), "own");

    for (int index = 0; index < COUNT; ++index) {
        const std::string expected = index == COUNT / 2 ? "own" : std::to_string(index) + "+";
        // Assertions stop at the first wrong value instead of reporting up to 40000 of them.
        ASSERT_EQ(sub.get_attribute_value(kind(index)), expected) << index;
        ASSERT_EQ(sub.get_attribute_value("attribute_" + std::to_string(index)),
                  std::to_string(index) + "+")
            << index;
    }
    // The kinds run from 0 to COUNT - 1, so COUNT is the first one that was not set.
    EXPECT_EQ(sub.get_attribute_value(kind(COUNT)), "");
    EXPECT_EQ(sub.get_attribute_value(std::string("attribute_") + std::to_string(COUNT)), "");
}

TEST(Pe, ParsesClockFrequenciesInMegahertz)
{
    // Text without a unit is in megahertz. The others scale to it: 0.15625 GHz times 1000, 156250
    // kHz divided by 1000 and 156250000 Hz divided by 1000000 all give 156.25. The long gigahertz
    // text is 1000 GHz, so 1.0e6, and its tiny fraction must not be lost before the exponent is
    // applied.
    const struct
    {
        const char* m_text;
        float m_mhz;
    } cases[] = {
        {"156.25", 156.25F},
        {"156.25 MHz", 156.25F},
        {"156.25MHz", 156.25F},
        {"0.15625 GHz", 156.25F},
        {"156250 kHz", 156.25F},
        {"156250000 Hz", 156.25F},
        {"1.5625e2", 156.25F},
        {"15625e-2 MHz", 156.25F},
        {"100", 100.0F},
        {"0", 0.0F},
        {".5", 0.5F},
        {"7.", 7.0F},
        {"0.1 GHz", 100.0F},
        {"322.265625", 322.265625F},
        {"0.3", 0.3F},
        // Longer than any usual number, with and without a unit to fold in.
        {"0.00000000000000000000000000000000000000000000000000100000e54 GHz", 1.0e6F},
        {"156.250000000000000000000000000000000000000000000000000000001", 156.25F},
    };
    // Read again, the other way round and then in turn with another: the
    // texts read last are remembered, and must read as they did.
    for (const bool reversed : {false, true}) {
        for (std::size_t index = 0; index < std::size(cases); ++index) {
            // With 17 cases, the reversed pass starts at index 16 and ends at 0.
            const auto& test_case = cases[reversed ? std::size(cases) - 1 - index : index];
            SCOPED_TRACE(test_case.m_text);
            EXPECT_EQ(PLAIN_PE::get_datarate_from_string(test_case.m_text), test_case.m_mhz);
            // Reading the first case between two reads of the current one would expose a
            // remembered value returned for the wrong text.
            EXPECT_EQ(PLAIN_PE::get_datarate_from_string(cases[0].m_text), cases[0].m_mhz);
            EXPECT_EQ(PLAIN_PE::get_datarate_from_string(test_case.m_text), test_case.m_mhz);
        }
    }
}

TEST(Pe, ReportsTextThatIsNotAFrequency)
{
    // The grammar is strict: no sign, not even a plus, no space except one before a unit, exact
    // case in units, complete exponents, and no hexadecimal or special values. "1e99999" is well
    // formed but too large, and is reported too.
    for (const char* text : {"", "abc", "-5", "+5", " 5", "5 ", "5 mhz", "5 THz", "1e", "e5",
                             "1e99999", "nan", "inf", "0x10", "5..0"}) {
        SCOPED_TRACE(text);
        // Frequencies read just before, and texts that start as they do,
        // make no difference.
        EXPECT_EQ(PLAIN_PE::get_datarate_from_string("5"), 5.0F);
        EXPECT_EQ(PLAIN_PE::get_datarate_from_string("1"), 1.0F);
        try {
            PLAIN_PE::get_datarate_from_string(text);
            // Reached only if the parser accepted the text; the failure is noted and the loop goes
            // on to the next one.
            ADD_FAILURE() << "read as a frequency";
        } catch (const MSG_INTERNAL_ERROR& report) {
            EXPECT_EQ(report.module(), "PE");
            // The message must quote the rejected text, so the empty string appears as a bare pair
            // of quotes.
            EXPECT_NE(report.message().find(std::string("\"") + text + "\""), std::string::npos);
        }
    }
}

TEST(Pe, RecordsEveryToggleRateAndIpPowerModelCall)
{
    PLAIN_PE element(1, GRX_MICRO_TNODES_Z1545A, GRX_DAG_NODE(), nullptr);
    element.set_toggle_rate(kind(5), 2.0F);
    element.set_toggle_rate(kind(3), 4.0F);
    element.set_toggle_rate(kind(5), 6.0F);
    element.annotate_power_ippwrmod(false);
    element.annotate_power_ippwrmod(true);

    // The rates form a log in call order, not a map: kind 5 appears twice and its first rate is
    // kept.
    const std::vector<PE_TOGGLE_RATE> expected{{kind(5), 2.0F}, {kind(3), 4.0F}, {kind(5), 6.0F}};
    EXPECT_EQ(element.get_toggle_rates(), expected);
    EXPECT_EQ(element.get_ippwrmod_calls(), (std::vector<bool>{false, true}));
}

TEST(Pe, BaseReportExportWritesItsEntriesAndTheSetResult)
{
    PLAIN_PE element(1, GRX_MICRO_TNODES_Z1545A, GRX_DAG_NODE(), nullptr);
    // "keep" is also in the caller's map, to show which side wins.
    element.set_base_vexo_entries({{"family", "KV"}, {"keep", "base"}});
    element.set_base_vexo_values({{"area", 1.5F}});

    PE_VEXO_INFO_MAP report_info{{"keep", "caller"}, {"other", "caller"}};
    PE_VEXO_VALUE_MAP values{{"old", 2.0F}};
    // Naming the base class bypasses virtual dispatch, so the base export runs whatever a derived
    // class overrides.
    EXPECT_TRUE(element.PE::get_vexo_info(report_info, values));
    // The base entries overwrite the caller's "keep", leave "other" alone, and are joined by a
    // "pe_type" entry that the export makes from the element's own kind.
    const PE_VEXO_INFO_MAP expected{{"family", "KV"},
                                    {"keep", "base"},
                                    {"other", "caller"},
                                    {"pe_type", "GRX_MICRO_TNODES_Z1545A"}};
    EXPECT_EQ(report_info, expected);
    // Values are merged into the caller's map in the same way, so "old" survives.
    EXPECT_EQ(values, (PE_VEXO_VALUE_MAP{{"old", 2.0F}, {"area", 1.5F}}));

    element.set_base_vexo_result(false);
    EXPECT_FALSE(element.PE::get_vexo_info(report_info, values));
    // The call that returned false is counted as well.
    EXPECT_EQ(element.get_base_vexo_calls(), 2);
}

TEST(Pe, CopiesEverySetting)
{
    PLAIN_PE top(1, GRX_MICRO_TNODES_Z1545A, GRX_DAG_NODE(), nullptr);
    PLAIN_PE source(2, kind(8332), GRX_DAG_NODE(), &top);
    source.set_attribute_value("mode", "ON");
    source.set_power_supply_voltage(kind(8263), 800);
    source.set_vid_bin(true);
    source.set_vid_max_voltage(900);
    source.set_bcm_port_names({kind(1), kind(2)});
    source.set_global_heat_source(PE_SHARED_STRING<PE_GLOBAL_HEAT_SOURCE_TYPE>("hs"));
    source.set_toggle_rate(kind(1), 3.0F);

    // The copy is read through its own getters, and the source stays alive for the comparisons
    // that have no literal to check against.
    const PLAIN_PE copy(source);
    EXPECT_EQ(copy.get_attribute_value(std::string("mode")), "ON");
    EXPECT_EQ(copy.get_power_supply_voltages(), source.get_power_supply_voltages());
    EXPECT_TRUE(copy.is_vid_bin());
    EXPECT_EQ(copy.get_vid_max_voltage(), 900);
    EXPECT_EQ(copy.get_bcm_port_names(), source.get_bcm_port_names());
    // Compares the characters, since comparing the two pointers would say nothing about the text.
    EXPECT_STREQ(copy.get_global_heat_source().c_str(), "hs");
    EXPECT_EQ(copy.get_toggle_rates(), source.get_toggle_rates());
    // The parent itself is not copied: source and copy point to the same top, which has to outlive
    // both.
    EXPECT_EQ(copy.get_parent(), &top);
}

TEST(Pe, UnusedSlotsHaveTheirDocumentedDefaults)
{
    PLAIN_PE element(7, kind(8332), GRX_DAG_NODE(), nullptr);
    element.set_power_supply_voltage(kind(8263), 800);
    EXPECT_TRUE(element.has_power_supply(kind(8263)));
    EXPECT_FALSE(element.has_power_supply(kind(8264)));
    // The base class has no power model of its own, so the total is zero even with a supply set.
    EXPECT_EQ(element.calculate_total_power(), 0.0);
    EXPECT_FALSE(element.is_sparse_pe());
    EXPECT_EQ(element.get_type_for_vexo(), "GRX_MICRO_TNODES_ENUM(8332)");
    double power = 3.0;
    element.scale_dynamic_power_at_vid_max(kind(8263), power);
    // The power is passed by reference and scaled in place. The base version leaves it as it was,
    // even for a rail that the element has.
    EXPECT_EQ(power, 3.0);

    std::ostringstream line;
    element.print_power_element(line);
    // The short print is a single line with id and kind, the same line that opens the details
    // dump.
    EXPECT_EQ(line.str(), "PE 7 GRX_MICRO_TNODES_ENUM(8332)\n");
}
