// The flow's hand-over: a record of every element, block by block, each
// block's elements destroyed once observed, and records that outlive them.
#include "reference_host/flow/engine_flow.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/host_call_journal.h"
#include "reference_host/design/design_loader.h"
#include "reference_host/flow/flow_stopped.h"

namespace pe_kv_host {
namespace {

// Three blocks; the second's top-level kind is refused by the class it names,
// so its sub-block is never constructed. The first block's sub-block reads
// its clock through the top level.
const char* const DESIGN_TEXT = R"({"format_version": 1, "blocks": [
    {"instance": "top/a/b/pair_0/ch_1", "top_level_kind": 8292,
     "kind_attributes": {"9101": "156.25 MHz"},
     "sub_blocks": [{"kind": 8332, "power": {"3030": 0.5},
                     "port_attr_map": {"ports": [{"kind": 20001, "attributes": [9101]},
                                                 {"kind": 20002, "attributes": [9101]}]}},
                    {"kind": 8318}]},
    {"instance": "top/z", "top_level_kind": 8292, "class": "PE_KV_ZEB",
     "sub_blocks": [{"kind": 9514}]},
    {"instance": "top/pcie/zeb_0", "top_level_kind": 8809, "sub_blocks": [{"kind": 9522}]}]})";

// What the callback saw for one record, with the destructor count read at that moment, so the
// order of hand-over and destruction can be checked after the run.
struct HANDED_OVER
{
    std::string m_block;
    ELEMENT_RECORD m_record;
    // The elements destroyed before the record came.
    std::size_t m_destroyed;
};

TEST(EngineFlow, HandsOverEachBlocksRecordsBeforeDestroyingItsElements)
{
    const DESIGN design = parse_design(DESIGN_TEXT, "design.json");
    std::vector<HANDED_OVER> handed_over;
    {
        // The journal's scope closes before the records are examined, so the later checks read
        // them with the elements already gone.
        HOST_CALL_JOURNAL journal;
        // With true the flow carries on past an internal error, which is how the blocks after the
        // failing one still yield records; the last test passes false.
        ENGINE_FLOW(ENGINE_FLOW::OPTIONS{true, nullptr})
            .run(design, [&](const DESIGN_BLOCK& block, ELEMENT_RECORD record) {
                handed_over.push_back(HANDED_OVER{block.m_instance, std::move(record),
                                                  journal.count(HOST_CALL::PE_DESTRUCTOR)});
            });
        // Every element constructed was destroyed, and the base of the one
        // whose constructor failed with it.
        EXPECT_EQ(journal.count(HOST_CALL::PE_DESTRUCTOR), 6U);
    }
    // Fatal on a mismatch, since the loop indexes two arrays of seven and the checks below use
    // fixed positions.
    ASSERT_EQ(handed_over.size(), 7U);
    // The failed constructor's base first, then block by block.
    const std::size_t destroyed[] = {1, 1, 1, 4, 4, 4, 4};
    const char* const blocks[] = {
        "top/a/b/pair_0/ch_1", "top/a/b/pair_0/ch_1", "top/a/b/pair_0/ch_1", "top/z", "top/z",
        "top/pcie/zeb_0",      "top/pcie/zeb_0"};
    for (std::size_t index = 0; index < handed_over.size(); ++index) {
        SCOPED_TRACE(index);
        // Ids run from 1 across block borders and count the skipped element too, so record 4 is
        // the top level of "top/z" and record 5 its sub-block.
        EXPECT_EQ(handed_over[index].m_record.m_id, static_cast<int>(index + 1));
        EXPECT_EQ(handed_over[index].m_block, blocks[index]);
        // The count is already 1 at the first record, so the second block's constructor failed
        // before the first block was handed over. The first block's three elements then go, giving
        // 1 + 3 = 4 for the second block. That block has nothing left to destroy, so the third
        // still sees 4, and its own two elements bring the final 6.
        EXPECT_EQ(handed_over[index].m_destroyed, destroyed[index]);
    }
    // What the elements held, read before they went.
    const ELEMENT_RECORD& channel = handed_over[1].m_record;
    // Index 1 is the 8332 sub-block, after its top level at 0; it has one rate for each of its two
    // ports.
    ASSERT_EQ(channel.m_toggle_rates.size(), 2U);
    EXPECT_EQ(channel.m_toggle_rates[1].m_attribute, 9101);
    // The frequency is given only in the block's kind_attributes; the sub-block's own entry has
    // just its power and ports.
    EXPECT_EQ(channel.m_toggle_rates[1].frequency(), "156.25 MHz") << "read through the parent";
    EXPECT_EQ(channel.m_toggle_rates[0].m_frequency, channel.m_toggle_rates[1].m_frequency)
        << "one text for both ports";
    ASSERT_EQ(channel.m_power.size(), 1U);
    EXPECT_EQ(channel.m_power[0].m_state, POWER_STATE::SCALED);
    EXPECT_EQ(channel.m_model_group, 9);
    EXPECT_EQ(channel.m_ippwrmod_calls.size(), 1U);
    EXPECT_EQ(handed_over[3].m_record.m_status, ELEMENT_STATUS::INTERNAL_ERROR);
    EXPECT_EQ(handed_over[3].m_record.m_internal_error->m_operation, OPERATION::CONSTRUCT);
    // A sub-block whose parent could not be built still gets a record, so the output accounts for
    // each element of the design.
    EXPECT_EQ(handed_over[4].m_record.m_status, ELEMENT_STATUS::SKIPPED);
    EXPECT_EQ(handed_over[4].m_record.m_top_level_kind, 8292) << "the block's, never derived";
}

// The factor is 1.125 squared, or 1.265625, and 1.5e308 times that is about 1.9e308, past the
// largest double of about 1.8e308. Such a result must stay distinct from a rail whose scaling
// never finished.
TEST(EngineFlow, TellsAScalingThatOverflowsFromOneThatDidNotComplete)
{
    // 1.5e308 scaled by (900 / 800)^2 is beyond the range of a double; the
    // second sub-block's supplies lack the rail, so its scaling fails.
    const DESIGN design = parse_design(R"({"format_version": 1, "blocks": [
        {"instance": "top/a/b/pair_0/ch_1", "top_level_kind": 8292,
         "defaults": {"vid_bin": true, "vid_max_voltage": 900, "supplies": {"3030": 800}},
         "top_level": {"power": {"3030": 1.5e308, "4001": 1.5e308}},
         "sub_blocks": [{"kind": 8318, "port_attr_map": {"ports": []},
                         "power": {"3030": -1.5e308, "3036": 1.0}},
                        {"kind": 8319, "port_attr_map": {"ports": []}, "supplies": {},
                         "power": {"3030": 1.0}}]}]})",
                                       "design.json");
    std::vector<ELEMENT_RECORD> records;
    ENGINE_FLOW(ENGINE_FLOW::OPTIONS{true, nullptr})
        .run(design, [&](const DESIGN_BLOCK&, ELEMENT_RECORD record) {
            records.push_back(std::move(record));
        });
    ASSERT_EQ(records.size(), 3U);
    // Positions into the records and into a record's power list: element 0 is the top level, 1 and
    // 2 the sub-blocks, and power 0 is rail 3030 in each.
    struct EXPECTED
    {
        std::size_t m_element;
        std::size_t m_power;
        POWER_STATE m_state;
    };
    // Element 1 holds both cases in one record: 3030 was scaled and overflowed, while 3036 was not
    // completed. The entry finished before the error keeps its own state.
    const EXPECTED expected[] = {
        {0, 0, POWER_STATE::OVERFLOW},   {0, 1, POWER_STATE::SCALED},
        {1, 0, POWER_STATE::OVERFLOW},   {1, 1, POWER_STATE::NOT_SCALED},
        {2, 0, POWER_STATE::NOT_SCALED},
    };
    for (const EXPECTED& entry : expected) {
        SCOPED_TRACE(testing::Message() << entry.m_element << "/" << entry.m_power);
        // The element index is covered by the size assertion above; at() throws if a record has
        // fewer power entries than expected.
        const POWER_RECORD& power = records[entry.m_element].m_power.at(entry.m_power);
        EXPECT_EQ(power.m_state, entry.m_state);
        // The state is part of the condition so that this bites only on OVERFLOW rows, where
        // after() and factor() must both come back empty; other rows pass here whatever they hold.
        EXPECT_FALSE(power.m_state == POWER_STATE::OVERFLOW && power.after()) << "no number";
        EXPECT_FALSE(power.m_state == POWER_STATE::OVERFLOW && power.factor());
    }
    // Rail 4001 is SCALED though its value is unchanged, so that state means the step completed,
    // not that the number moved.
    EXPECT_EQ(records[0].m_power[1].after(), 1.5e308) << "an unscaled rail keeps its power";
    // The raw field still holds the infinity, with the sign of the -1.5e308 input, even though
    // after() withholds it.
    EXPECT_EQ(records[1].m_power[0].m_after, -HUGE_VAL);
    EXPECT_EQ(records[1].m_status, ELEMENT_STATUS::INTERNAL_ERROR);
    EXPECT_EQ(records[2].m_status, ELEMENT_STATUS::INTERNAL_ERROR);
}

TEST(EngineFlow, StopsAtTheFirstInternalErrorAndDestroysWhatItBuilt)
{
    const DESIGN design = parse_design(DESIGN_TEXT, "design.json");
    // Declared outside the try block so that it is still counting while the exception unwinds the
    // flow and can be read afterwards.
    HOST_CALL_JOURNAL journal;
    std::size_t records = 0;
    try {
        // With false the first internal error leaves run() as a FLOW_STOPPED instead of becoming a
        // record.
        ENGINE_FLOW(ENGINE_FLOW::OPTIONS{false, nullptr})
            .run(design, [&](const DESIGN_BLOCK&, ELEMENT_RECORD) { ++records; });
        ADD_FAILURE() << "completed";
    } catch (const FLOW_STOPPED& stopped) {
        // The first block takes ids 1 to 3, so the failing top level of the second is 4, the same
        // id it has when the flow carries on.
        EXPECT_EQ(stopped.element().m_id, 4);
        EXPECT_EQ(stopped.block(), "top/z");
        EXPECT_EQ(stopped.element_class(), ELEMENT_CLASS::ZEB);
    }
    // The first block was built without error, yet even its records are withheld, because the
    // failure comes before any hand-over.
    EXPECT_EQ(records, 0U) << "nothing handed over";
    // That is 1 + 3, against 6 in the run that carries on; the third block's two elements add
    // nothing here.
    EXPECT_EQ(journal.count(HOST_CALL::PE_DESTRUCTOR), 4U)
        << "the failed constructor's base and the first block's elements";
}

} // namespace
} // namespace pe_kv_host
