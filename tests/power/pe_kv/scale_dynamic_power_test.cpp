/*
 * Checks how an element scales dynamic power when it runs at its maximum VID voltage: the power
 * passed by reference is multiplied by the square of maximum over nominal voltage. Scaling happens
 * only for a VID-binned element and a listed rail. Once both hold, the supply entry, the maximum
 * and the nominal are checked in that order, and a failed check leaves the power as it was. Each
 * case builds a fresh block and element, so no voltage carries over from one case to the next.
 */
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/host_call_journal.h"
#include "tests/support/element_test_support.h"

using namespace pe_kv_test;

namespace {

// The rails on which scaling is expected. The cases that expect no scaling use the numbers just
// beside these, so a change here has to be matched there: 3036 and 3037, like 8263 and 8264, are
// adjacent and have neighbours only on their outer sides.
constexpr int SCALED_RAILS[] = {3030, 3036, 3037, 6014, 8263, 8264, 8465};

// What an element is told before the call. An empty m_supplies means that no rail has an entry at
// all, which is a different failure from an entry holding 0.
struct SETUP
{
    bool m_vid_bin;
    int m_vid_max_voltage;
    std::vector<std::pair<int, int>> m_supplies;
};

// The element is built under the block's top, so callers declare the block first: locals are
// destroyed in reverse order, and the element goes before its parent.
std::unique_ptr<PE> element_with(BLOCK& block, const SETUP& setup)
{
    std::unique_ptr<PE> element = block.sub_block(kind(1));
    element->set_vid_bin(setup.m_vid_bin);
    element->set_vid_max_voltage(setup.m_vid_max_voltage);
    for (const auto& [rail, voltage] : setup.m_supplies) {
        element->set_power_supply_voltage(kind(rail), voltage);
    }
    return element;
}

// Classes derived further from an element that answer is_vid_bin themselves,
// whatever the base was told.
template <class ELEMENT>
class ALWAYS_VID_BINNED : public ELEMENT
{
public:
    using ELEMENT::ELEMENT;
    bool is_vid_bin() const override { return true; }
};

template <class ELEMENT>
class NEVER_VID_BINNED : public ELEMENT
{
public:
    using ELEMENT::ELEMENT;
    bool is_vid_bin() const override { return false; }
};

// A power of 10.0 on rail 8263 (nominal 800, maximum 900) as an element of
// DERIVED<the class> scales it, the base told that it is `base_vid_bin`.
template <template <class> class DERIVED>
double scaled_power(ELEMENT_CLASS element_class, bool base_vid_bin)
{
    BLOCK block(element_class);
    const GRX_DAG_NODE node = block.graph().add_child(block.top_node(), 1);
    // The element is built by hand on its own child node because the derived type has to be named
    // here, while the path, parent and kind stay ordinary.
    const std::unique_ptr<PE> element = make_derived_element<DERIVED>(
        element_class, 1, kind(1), node, &block.top(), "top/a/b/pair_1/ch_0");
    element->set_vid_bin(base_vid_bin);
    element->set_vid_max_voltage(900);
    element->set_power_supply_voltage(kind(8263), 800);
    double power = 10.0;
    element->scale_dynamic_power_at_vid_max(kind(8263), power);
    return power;
}

} // namespace

TEST(ScaleDynamicPowerAtVidMax, ScalesByTheSquareOfTheVoltageRatio)
{
    const struct
    {
        const char* m_what;
        int m_nominal;
        int m_vid_max;
        double m_power;
        double m_scaled;
    } cases[] = {
        {"above nominal", 800, 900, 10.0, 12.65625}, {"at nominal", 800, 800, 10.0, 10.0},
        {"below nominal", 800, 600, 10.0, 5.625},    {"no power", 800, 900, 0.0, 0.0},
        {"negative power", 800, 1600, -1.5, -6.0},   {"small voltages", 1, 3, 2.0, 18.0},
    };
    for (const ELEMENT_CLASS element_class : ALL_CLASSES) {
        for (const int rail : SCALED_RAILS) {
            for (const auto& test_case : cases) {
                SCOPED_TRACE(std::string(info(element_class).m_name) + " rail " +
                             std::to_string(rail) + " " + test_case.m_what);
                BLOCK block(element_class);
                const std::unique_ptr<PE> element =
                    element_with(block, {true, test_case.m_vid_max, {{rail, test_case.m_nominal}}});
                double power = test_case.m_power;
                element->scale_dynamic_power_at_vid_max(kind(rail), power);
                EXPECT_EQ(power, test_case.m_scaled);
            }
        }
    }
}

// Nothing records that a value was already scaled, so a caller must call once per value. With 1000
// over 500 the factor is 4, and two calls turn 1.0 into 4.0 and then 16.0.
TEST(ScaleDynamicPowerAtVidMax, EachCallScalesTheValueItIsGiven)
{
    BLOCK block(ELEMENT_CLASS::ZEB);
    const std::unique_ptr<PE> element = element_with(block, {true, 1000, {{8263, 500}}});
    double power = 1.0;
    element->scale_dynamic_power_at_vid_max(kind(8263), power);
    element->scale_dynamic_power_at_vid_max(kind(8263), power);
    EXPECT_EQ(power, 16.0);
}

// Either condition alone is enough to skip the scaling: the first two cases fail the VID test, the
// others use a rail that is not scaled. Neighbouring numbers would expose a rail test written as a
// range.
TEST(ScaleDynamicPowerAtVidMax, LeavesOtherElementsAndRailsAlone)
{
    const struct
    {
        const char* m_what;
        bool m_vid_bin;
        int m_rail;
    } cases[] = {
        {"not VID-binned, scaled rail", false, 8263},
        {"not VID-binned, other rail", false, 8262},
        {"rail next to 3030", true, 3029},
        {"rail between 3030 and 3036", true, 3031},
        {"rail next to 3036", true, 3035},
        {"rail next to 3037", true, 3038},
        {"rail next to 6014", true, 6013},
        {"rail next to 6014", true, 6015},
        {"rail next to 8263", true, 8262},
        {"rail next to 8264", true, 8265},
        {"rail next to 8465", true, 8464},
        {"rail next to 8465", true, 8466},
        {"rail 0", true, 0},
    };
    for (const ELEMENT_CLASS element_class : ALL_CLASSES) {
        for (const auto& test_case : cases) {
            SCOPED_TRACE(std::string(info(element_class).m_name) + " " + test_case.m_what);
            BLOCK block(element_class);
            // No supply at all and no maximum voltage: a check that ran would
            // report.
            const std::unique_ptr<PE> element = element_with(block, {test_case.m_vid_bin, 0, {}});
            // Created after the setup, so that only calls made during the scaling are counted.
            HOST_CALL_JOURNAL journal;
            double power = 7.25;
            EXPECT_FALSE(report_of([&] {
                             element->scale_dynamic_power_at_vid_max(kind(test_case.m_rail), power);
                         }).has_value());
            EXPECT_EQ(power, 7.25);
            // The lookup itself must not run. One whose result was ignored would raise no report
            // and leave the power unchanged, so only this count reveals it.
            EXPECT_EQ(journal.count(HOST_CALL::KMB_HASH_LITE_FIND), 0U);
        }
    }
}

// Cases with two faults fix the order: with neither supply nor maximum the missing supply is
// reported, and with both voltages zero the maximum is. Negative voltages need their own checks
// because squaring hides the sign: -900 over 800 would give the same factor as 900 over 800.
TEST(ScaleDynamicPowerAtVidMax, ChecksTheVoltagesInOrder)
{
    const struct
    {
        const char* m_what;
        SETUP m_setup;
        const char* m_message;
    } cases[] = {
        {"no supplies", {true, 900, {}}, "power_supply_iter != m_power_supply_voltages.end()"},
        {"another rail's supply",
         {true, 900, {{8264, 800}}},
         "power_supply_iter != m_power_supply_voltages.end()"},
        {"no supply and no maximum",
         {true, 0, {}},
         "power_supply_iter != m_power_supply_voltages.end()"},
        {"zero maximum", {true, 0, {{8263, 800}}}, "m_vid_max_voltage > 0.0"},
        {"negative maximum", {true, -900, {{8263, 800}}}, "m_vid_max_voltage > 0.0"},
        {"zero maximum and nominal", {true, 0, {{8263, 0}}}, "m_vid_max_voltage > 0.0"},
        {"zero nominal", {true, 900, {{8263, 0}}}, "nominal_voltage > 0.0"},
        {"negative nominal", {true, 900, {{8263, -800}}}, "nominal_voltage > 0.0"},
    };
    for (const ELEMENT_CLASS element_class : ALL_CLASSES) {
        for (const auto& test_case : cases) {
            SCOPED_TRACE(std::string(info(element_class).m_name) + " " + test_case.m_what);
            BLOCK block(element_class);
            const std::unique_ptr<PE> element = element_with(block, test_case.m_setup);
            double power = 3.5;
            expect_report(element_class, test_case.m_message,
                          [&] { element->scale_dynamic_power_at_vid_max(kind(8263), power); });
            // The power is written only after every check has passed, so a report leaves the
            // caller's value intact.
            EXPECT_EQ(power, 3.5);
        }
    }
}

// The flag given to the base and the override's answer disagree on purpose. Reading the stored
// flag directly would swap the two results, 10.0 for the first and 12.65625 for the second.
TEST(ScaleDynamicPowerAtVidMax, AsksIsVidBinThroughTheVirtualInterface)
{
    for (const ELEMENT_CLASS element_class : ALL_CLASSES) {
        SCOPED_TRACE(info(element_class).m_name);
        EXPECT_EQ(scaled_power<ALWAYS_VID_BINNED>(element_class, false), 12.65625);
        EXPECT_EQ(scaled_power<NEVER_VID_BINNED>(element_class, true), 10.0);
    }
}
