/*
 * Runs annotate_power and annotate_toggle_rate on elements of three classes and compares the
 * results with a hand-written table of kinds. The table gives each class and kind a role, and the
 * first two tests loop over it, building a new block and element per row and choosing their
 * expectations by that role. Preset codes show whether a call wrote to the element, and a call
 * journal shows which host calls it made and in what order. The debug log is shared state, so the
 * fixture empties it around each test. The last test leaves the table and checks virtual dispatch
 * with a derived class.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/host_call_journal.h"
#include "host/msg_debug_log.h"
#include "tests/support/element_test_support.h"

using namespace pe_kv_test;

namespace {

// What a class's kind table says of a kind, written out from the tables the
// classes model.
enum class ROLE
{
    // Both operations report an error and leave the element as it was.
    UNHANDLED,
    // annotate_power sets category 7 and model group 15; annotate_toggle_rate returns without a
    // rate or a host call.
    TOP_LEVEL,
    // annotate_power sets only the model group and calls the IP power model; annotate_toggle_rate
    // reads the port map.
    SUB_BLOCK,
    // Like SUB_BLOCK for annotate_power, but annotate_toggle_rate reports the kind as unhandled.
    POWER_ONLY,
};

struct KIND_CASE
{
    ELEMENT_CLASS m_class;
    int m_kind;
    ROLE m_role;
};

// A kind can change role with the class: 8809 is top level for ZEB but unhandled for VOSKA3 and
// DUV. A kind added to a class must be moved here from its UNHANDLED row, if it is listed there.
std::vector<KIND_CASE> kind_cases()
{
    std::vector<KIND_CASE> cases;
    const auto add = [&](ELEMENT_CLASS element_class, std::initializer_list<int> kinds, ROLE role) {
        for (const int kind_value : kinds) {
            cases.push_back({element_class, kind_value, role});
        }
    };
    add(ELEMENT_CLASS::VOSKA3, {8292}, ROLE::TOP_LEVEL);
    add(ELEMENT_CLASS::VOSKA3, {8318, 8319, 8320, 8323, 8330, 8332, 8335, 8337, 8339, 8341, 8415},
        ROLE::SUB_BLOCK);
    add(ELEMENT_CLASS::VOSKA3, {8324}, ROLE::POWER_ONLY);
    // Mostly the direct neighbours of handled kinds, to catch a range used where single values are
    // meant, then top-level kinds of the other classes, zero and a negated kind.
    add(ELEMENT_CLASS::VOSKA3, {8291, 8293, 8317, 8321, 8322, 8325, 8329, 8331,  8333, 8334,
                                8336, 8338, 8340, 8342, 8414, 8416, 8809, 15723, 0,    -8332},
        ROLE::UNHANDLED);

    add(ELEMENT_CLASS::ZEB, {8809}, ROLE::TOP_LEVEL);
    add(ELEMENT_CLASS::ZEB, {9514, 9515, 9518, 9519, 9520, 9521, 9522, 9523, 9524, 9525},
        ROLE::SUB_BLOCK);
    add(ELEMENT_CLASS::ZEB, {8808, 8810, 9513, 9516, 9517, 9526, 8292, 24622}, ROLE::UNHANDLED);

    add(ELEMENT_CLASS::DUV, {15723, 24622}, ROLE::TOP_LEVEL);
    add(ELEMENT_CLASS::DUV, {15860, 15861, 15862, 15863, 15864, 15865, 15866, 15867, 24624, 24625},
        ROLE::SUB_BLOCK);
    add(ELEMENT_CLASS::DUV, {15722, 15724, 15859, 15868, 24621, 24623, 24626, 8809, 8332},
        ROLE::UNHANDLED);
    return cases;
}

// Holds for SUB_BLOCK and POWER_ONLY kinds; top-level kinds get 15 in every class.
int sub_block_model_group(ELEMENT_CLASS element_class)
{
    return element_class == ELEMENT_CLASS::DUV ? 14 : 9;
}

std::string annotate_power_message(ELEMENT_CLASS element_class, const std::string& kind_text)
{
    switch (element_class) {
    case ELEMENT_CLASS::VOSKA3:
        return "PE_VOSKA : Unhandled power element type in annotate_power: " + kind_text + ".";
    case ELEMENT_CLASS::ZEB:
        return "PE_KV_ZEB : Unhandled power element type in annotate_power: " + kind_text + ".";
    case ELEMENT_CLASS::DUV:
        return "PE_KV_DUV : Unhandled power element type in annotate_power: " + kind_text + ".";
    }
    // Reached only by a value that none of the cases names.
    return "";
}

// Codes that annotate_power must either set or leave alone.
constexpr int PRESET_CATEGORY = 41;
// Differs from the category preset and from the groups 9, 14 and 15, so a swapped or stray write
// shows up.
constexpr int PRESET_MODEL_GROUP = 42;

class AnnotateTest : public ::testing::Test
{
protected:
    void SetUp() override { MSG_DEBUG_LOG::clear(); }
    void TearDown() override { MSG_DEBUG_LOG::clear(); }
};

} // namespace

TEST_F(AnnotateTest, AnnotatePowerFollowsTheKindTable)
{
    for (const KIND_CASE& test_case : kind_cases()) {
        SCOPED_TRACE(std::string(info(test_case.m_class).m_name) + " kind " +
                     std::to_string(test_case.m_kind));
        BLOCK block(test_case.m_class);
        const std::unique_ptr<PE> element = block.sub_block(kind(test_case.m_kind));
        element->set_category(PRESET_CATEGORY);
        element->set_model_group(PRESET_MODEL_GROUP);

        HOST_CALL_JOURNAL journal;
        switch (test_case.m_role) {
        case ROLE::TOP_LEVEL:
            element->annotate_power();
            EXPECT_EQ(element->get_category(), 7);
            EXPECT_EQ(element->get_model_group(), 15);
            EXPECT_TRUE(element->get_ippwrmod_calls().empty());
            EXPECT_TRUE(journal.calls().empty());
            break;
        case ROLE::SUB_BLOCK:
        case ROLE::POWER_ONLY:
            element->annotate_power();
            EXPECT_EQ(element->get_category(), PRESET_CATEGORY);
            EXPECT_EQ(element->get_model_group(), sub_block_model_group(test_case.m_class));
            // One call, with use_default_model false.
            EXPECT_EQ(element->get_ippwrmod_calls(), std::vector<bool>{false});
            // Again: the same codes, and the IP power model annotated again.
            element->annotate_power();
            EXPECT_EQ(element->get_category(), PRESET_CATEGORY);
            EXPECT_EQ(element->get_model_group(), sub_block_model_group(test_case.m_class));
            EXPECT_EQ(element->get_ippwrmod_calls(), (std::vector<bool>{false, false}));
            break;
        case ROLE::UNHANDLED: {
            // Fetched before the journal is cleared, because get_type_str is itself a journalled
            // call and would otherwise appear twice below.
            const std::string kind_text = element->get_type_str();
            journal.clear();
            expect_report(test_case.m_class, annotate_power_message(test_case.m_class, kind_text),
                          [&] { element->annotate_power(); });
            EXPECT_EQ(element->get_category(), PRESET_CATEGORY);
            EXPECT_EQ(element->get_model_group(), PRESET_MODEL_GROUP);
            EXPECT_TRUE(element->get_ippwrmod_calls().empty());
            EXPECT_TRUE(MSG_DEBUG_LOG::messages().empty());
            // The order counts: the kind text is fetched first, then the error is reported, with
            // no debug message in between.
            EXPECT_EQ(journal.calls(),
                      (std::vector<HOST_CALL>{HOST_CALL::PE_GET_TYPE_STR,
                                              HOST_CALL::MSG_INTERNAL_ERROR_REPORT}));
            break;
        }
        }
    }
}

TEST_F(AnnotateTest, AnnotateToggleRateFollowsTheKindTable)
{
    // The attribute text "100" set below on kind 700 is expected as a rate of 200 on port kind 70,
    // that is, doubled.
    const std::vector<PE_TOGGLE_RATE> one_rate{{kind(70), 200.0F}};
    for (const KIND_CASE& test_case : kind_cases()) {
        SCOPED_TRACE(std::string(info(test_case.m_class).m_name) + " kind " +
                     std::to_string(test_case.m_kind));
        BLOCK block(test_case.m_class);
        const std::unique_ptr<PE> element = block.sub_block(kind(test_case.m_kind));
        // Every element has a map, so that only the kind table decides.
        block.add_port_attr_map(*element, kind(test_case.m_kind), {{kind(70), {kind(700)}}});
        element->set_attribute_value(kind(700), "100");
        element->set_category(PRESET_CATEGORY);
        element->set_model_group(PRESET_MODEL_GROUP);

        HOST_CALL_JOURNAL journal;
        switch (test_case.m_role) {
        case ROLE::TOP_LEVEL:
            annotate_toggle_rate(test_case.m_class, *element);
            // The map holds a usable rate, so an empty result means that the walk was never
            // started.
            EXPECT_TRUE(element->get_toggle_rates().empty());
            EXPECT_TRUE(journal.calls().empty());
            break;
        case ROLE::SUB_BLOCK:
            annotate_toggle_rate(test_case.m_class, *element);
            EXPECT_EQ(element->get_toggle_rates(), one_rate);
            break;
        case ROLE::POWER_ONLY:
        case ROLE::UNHANDLED: {
            const std::string kind_text = element->get_type_str();
            journal.clear();
            expect_report(test_case.m_class, "Unhandled POWER_ELEMENT type in annotate_toggle_rate",
                          [&] { annotate_toggle_rate(test_case.m_class, *element); });
            // The reported error has a fixed text, so the kind appears only in this debug message.
            const std::vector<MSG_DEBUG_MESSAGE> debug{
                {"PE_KV", MSG_D_LEVEL_2,
                 "Unhandled POWER_ELEMENT type in annotate_toggle_rate: " + kind_text}};
            // take must also empty the log: it is compared with exactly one message for each
            // unhandled row, and the fixture does not clear it between rows.
            EXPECT_EQ(MSG_DEBUG_LOG::take(), debug);
            EXPECT_EQ(journal.calls(), (std::vector<HOST_CALL>{
                                           HOST_CALL::PE_GET_TYPE_STR, HOST_CALL::MSG_LOCAL_VDEBUG,
                                           HOST_CALL::MSG_INTERNAL_ERROR_REPORT}));
            EXPECT_TRUE(element->get_toggle_rates().empty());
            break;
        }
        }
        // annotate_toggle_rate classifies nothing.
        EXPECT_EQ(element->get_category(), PRESET_CATEGORY);
        EXPECT_EQ(element->get_model_group(), PRESET_MODEL_GROUP);
        EXPECT_TRUE(element->get_ippwrmod_calls().empty());
    }
}

TEST_F(AnnotateTest, TheIpPowerModelIsAnnotatedThroughTheVirtualInterface)
{
    // A class derived further from an element sees the call.
    class OBSERVED_ZEB : public PE_KV_ZEB
    {
    public:
        using PE_KV_ZEB::PE_KV_ZEB;
        std::vector<bool> m_calls;

    protected:
        // Records the call without passing it on to the base, so the base's own record must stay
        // empty.
        void annotate_power_ippwrmod(bool use_default_model) override
        {
            m_calls.push_back(use_default_model);
        }
    };
    // Declared before the element, which keeps a pointer to the block's top, so that the block is
    // destroyed after it.
    BLOCK block(ELEMENT_CLASS::ZEB);
    OBSERVED_ZEB element(1, kind(9514), block.top_node(), &block.top());
    element.annotate_power();
    EXPECT_EQ(element.m_calls, std::vector<bool>{false});
    EXPECT_TRUE(element.get_ippwrmod_calls().empty());
}
