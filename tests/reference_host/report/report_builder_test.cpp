// The report model as its builder keeps it: the sums and counts that every
// format shows, taken from the records one at a time.
#include "reference_host/report/report_builder.h"

#include <cmath>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "reference_host/report/report_format.h"

namespace pe_kv_host {
namespace {

// Fields not set here keep their defaults, the path among them; the builder then lists the element
// under its block's instance path, which the tests of the highest elements rely on.
ELEMENT_RECORD record(int id, ELEMENT_STATUS status, std::vector<POWER_RECORD> power)
{
    ELEMENT_RECORD record;
    record.m_id = id;
    record.m_status = status;
    record.m_power = std::move(power);
    return record;
}

POWER_RECORD scaled(std::int32_t rail, double before, double after)
{
    return POWER_RECORD{rail, POWER_STATE::SCALED, before, after};
}

// The zero after scaling is a filler: the state keeps this power out of the sums, and its value
// before scaling is all that is known of it.
POWER_RECORD unscaled(std::int32_t rail, double before)
{
    return POWER_RECORD{rail, POWER_STATE::NOT_SCALED, before, 0.0};
}

// The elements of a total count the powers summed, not the elements that hold them: one element
// with powers on two rails adds 2 to its block's total and 1 to the total of each rail. Left-out
// powers are counted apart and add nothing to either sum.
void expect_total(const POWER_TOTAL& total, double before, double after, std::size_t elements,
                  std::size_t left_out)
{
    EXPECT_DOUBLE_EQ(total.m_before, before);
    EXPECT_DOUBLE_EQ(total.m_after, after);
    EXPECT_EQ(total.m_elements, elements);
    EXPECT_EQ(total.m_left_out, left_out);
}

class ReportBuilder : public testing::Test
{
protected:
    // Two blocks of two classes: every power scaled but those of the element
    // that failed, and of the one never constructed.
    void SetUp() override
    {
        // The powers are binary fractions such as 0.125 and 0.75, so their sums are exact. Where a
        // block is begun with a number, it equals the number of records that follow.
        REPORT_BUILDER builder;
        builder.begin_block("top/a", ELEMENT_CLASS::VOSKA3, 3);
        builder.add(record(1, ELEMENT_STATUS::OK, {scaled(3036, 0.5, 0.75)}));
        builder.add(
            record(2, ELEMENT_STATUS::OK, {scaled(3030, 1.0, 2.0), scaled(3036, 0.25, 0.5)}));
        // The failed element still brings the 4.0 it had before scaling, which must show up as one
        // power left out and not in a sum. Element 4 below has no power at all and so changes the
        // status counts alone.
        builder.add(record(3, ELEMENT_STATUS::INTERNAL_ERROR, {unscaled(3030, 4.0)}));
        builder.begin_block("top/b", ELEMENT_CLASS::ZEB);
        builder.add(record(4, ELEMENT_STATUS::INTERNAL_ERROR, {}));
        builder.add(record(5, ELEMENT_STATUS::SKIPPED, {unscaled(3036, 8.0)}));
        builder.add(record(6, ELEMENT_STATUS::OK, {scaled(1, 0.125, 0.125)}));
        // finish() also completes the block still open, here top/b; without it the last block
        // would be missing from the model.
        m_model = builder.finish();
    }

    REPORT_MODEL m_model;
};

TEST_F(ReportBuilder, KeepsEachBlocksRecordsInDesignOrder)
{
    // No block sink is set in the fixture, so the model keeps the blocks with their records; a
    // builder with a sink leaves this list empty.
    ASSERT_EQ(m_model.blocks().size(), 2U);
    std::vector<int> ids;
    for (const REPORT_BLOCK& block : m_model.blocks()) {
        for (const ELEMENT_RECORD& element : block.m_elements) {
            ids.push_back(element.m_id);
        }
    }
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(m_model.blocks()[1].m_instance, "top/b");
    EXPECT_EQ(m_model.blocks()[1].m_class, ELEMENT_CLASS::ZEB);
    EXPECT_EQ(m_model.element_count(), 6U);
}

TEST_F(ReportBuilder, SumsTheScaledPowersPerRailAndCountsThoseLeftOut)
{
    // Rails come sorted by number, not by first use: 3036 is the first one added and the last one
    // here. Its total spans blocks: 0.5 + 0.25 before and 0.75 + 0.5 after from top/a, with the
    // power left out coming from the skipped element of top/b.
    const std::vector<RAIL_TOTAL>& rails = m_model.rail_totals();
    ASSERT_EQ(rails.size(), 3U);
    EXPECT_EQ(rails[0].m_rail, 1) << "by rail kind";
    expect_total(rails[0].m_power, 0.125, 0.125, 1, 0);
    EXPECT_EQ(rails[1].m_rail, 3030);
    expect_total(rails[1].m_power, 1.0, 2.0, 1, 1);
    EXPECT_EQ(rails[2].m_rail, 3036);
    expect_total(rails[2].m_power, 0.75, 1.25, 2, 1);
}

TEST_F(ReportBuilder, SumsPerBlockPerClassAndForTheDesign)
{
    // Element 2 adds two powers to top/a, which gives 3 summed from two scaled elements: 0.5 + 1.0
    // + 0.25 = 1.75 before and 0.75 + 2.0 + 0.5 = 3.25 after. A class without a block has a total
    // of zeros and may be asked for like the others.
    expect_total(m_model.blocks()[0].m_power, 1.75, 3.25, 3, 1);
    expect_total(m_model.blocks()[1].m_power, 0.125, 0.125, 1, 1);
    expect_total(m_model.class_total(ELEMENT_CLASS::VOSKA3), 1.75, 3.25, 3, 1);
    expect_total(m_model.class_total(ELEMENT_CLASS::ZEB), 0.125, 0.125, 1, 1);
    expect_total(m_model.class_total(ELEMENT_CLASS::DUV), 0.0, 0.0, 0, 0);
    expect_total(m_model.total(), 1.875, 3.375, 4, 2);
}

TEST_F(ReportBuilder, CountsTheElementsByClassAndStatus)
{
    EXPECT_EQ(m_model.count(ELEMENT_CLASS::VOSKA3, ELEMENT_STATUS::OK), 2U);
    EXPECT_EQ(m_model.count(ELEMENT_CLASS::VOSKA3, ELEMENT_STATUS::INTERNAL_ERROR), 1U);
    EXPECT_EQ(m_model.count(ELEMENT_CLASS::ZEB, ELEMENT_STATUS::INTERNAL_ERROR), 1U);
    EXPECT_EQ(m_model.count(ELEMENT_CLASS::ZEB, ELEMENT_STATUS::SKIPPED), 1U);
    EXPECT_EQ(m_model.count(ELEMENT_CLASS::DUV, ELEMENT_STATUS::OK), 0U);
    EXPECT_EQ(m_model.count(ELEMENT_STATUS::OK), 3U);
    // Elements 3 and 4 failed, one in each block. The skipped element 5 has its own status and is
    // not an internal error, although its power is left out too.
    EXPECT_EQ(m_model.internal_errors(), 2U);
}

TEST(ReportBuilderErrors, GroupsTheInternalErrorsByCheck)
{
    REPORT_BUILDER builder;
    builder.begin_block("top/a", ELEMENT_CLASS::VOSKA3);
    // Makes an element that failed at a given line of one source file. Operation, file and the
    // remaining fields are the same for each, so the line and the message are what can tell two
    // checks apart.
    const auto failed = [](int id, int line, const char* message) {
        ELEMENT_RECORD element = record(id, ELEMENT_STATUS::INTERNAL_ERROR, {});
        element.m_internal_error = std::make_unique<INTERNAL_ERROR_RECORD>();
        *element.m_internal_error = INTERNAL_ERROR_RECORD{
            OPERATION::ANNOTATE_POWER, "PE_KV", "power/pe_kv/pe_kv_voska3.cpp", line, message, {},
            0, 0, {}};
        return element;
    };
    builder.add(failed(1, 10, "a"));
    builder.add(failed(2, 20, "b"));
    // The same line and message as element 1, with another check in between: it must join the
    // first group and leave that group's first id at 1.
    builder.add(failed(3, 10, "a"));
    builder.add(record(4, ELEMENT_STATUS::OK, {}));
    // More checks than are counted one at a time: the others are counted
    // together.
    for (int id = 5; id < 5 + static_cast<int>(REPORT_MODEL::ERROR_GROUPS); ++id) {
        builder.add(failed(id, 100 + id, "c"));
    }
    const REPORT_MODEL model = builder.finish();
    ASSERT_EQ(model.error_groups().size(), REPORT_MODEL::ERROR_GROUPS);
    EXPECT_EQ(model.error_groups()[0].m_count, 2U);
    EXPECT_EQ(model.error_groups()[0].m_first_id, 1);
    EXPECT_EQ(model.error_groups()[0].m_line, 10);
    EXPECT_EQ(model.error_groups()[1].m_count, 1U);
    EXPECT_EQ(model.error_groups()[1].m_message, "b");
    EXPECT_EQ(model.other_errors(), 2U);
    EXPECT_EQ(model.internal_errors(), 3U + REPORT_MODEL::ERROR_GROUPS);
}

TEST(ReportBuilderOverflow, LeavesAnOverflowedPowerOutOfEverySumAndCountsIt)
{
    REPORT_BUILDER builder;
    builder.begin_block("top/a", ELEMENT_CLASS::DUV);
    // One element with an overflowed power on one rail and a sound one on another: the first must
    // not drag the second out of the sums. Adding HUGE_VAL even once would make a sum infinite for
    // good.
    builder.add(record(
        1, ELEMENT_STATUS::OK,
        {POWER_RECORD{3030, POWER_STATE::OVERFLOW, 1e308, HUGE_VAL}, scaled(3036, 1.0, 2.0)}));
    builder.add(record(2, ELEMENT_STATUS::OK, {scaled(3030, 1.5, 3.0)}));
    // Powers within range whose sum is not.
    builder.begin_block("top/b", ELEMENT_CLASS::DUV);
    builder.add(record(3, ELEMENT_STATUS::OK, {scaled(6014, 1e308, 1.7e308)}));
    builder.add(record(4, ELEMENT_STATUS::OK, {scaled(6014, 1e308, 1.7e308)}));
    const REPORT_MODEL model = builder.finish();
    // Two kinds of overflow are kept apart. On rail 3030 a single power overflowed: it is counted
    // in m_overflowed, not as left out, and the sum of the rest stays at 1.5 and 3.0. On rail 6014
    // both powers are finite but 1.7e308 + 1.7e308 is not, which sum_overflowed() reports. Either
    // kind makes a total incomplete.
    EXPECT_EQ(model.overflows(), 1U);
    expect_total(model.rail_totals()[0].m_power, 1.5, 3.0, 1, 0);
    EXPECT_EQ(model.rail_totals()[0].m_power.m_overflowed, 1U);
    EXPECT_FALSE(model.rail_totals()[0].m_power.complete());
    EXPECT_TRUE(model.rail_totals()[1].m_power.complete());
    EXPECT_TRUE(model.rail_totals()[2].m_power.sum_overflowed());
    EXPECT_FALSE(model.rail_totals()[2].m_power.complete());
    EXPECT_EQ(model.class_total(ELEMENT_CLASS::DUV).m_overflowed, 1U);
    // The highest element is one of those at 1.7e308. Element 1 ranks by the 2.0 that could be
    // summed, not by its infinite power.
    EXPECT_EQ(model.highest_elements().at(0).m_power.m_overflowed, 0U);
}

// The blocks and elements listed one by one: the highest, however many
// come, with the sums of the others exact.
TEST(ReportBuilderHighest, KeepsTheHighestBlocksAndElementsAndSumsTheOthers)
{
    // The argument is the number of blocks to list. It does not limit the elements: all ten are
    // listed further down.
    REPORT_BUILDER builder(3);
    // Block i holds one element of power i, in an order that makes the
    // highest come early, late and in between.
    const int powers[] = {5, 1, 9, 7, 3, 9, 2, 8, 6, 4};
    double sum_of_others = 0.0;
    for (std::size_t index = 0; index < std::size(powers); ++index) {
        builder.begin_block("top/" + std::to_string(index), ELEMENT_CLASS::ZEB);
        const double power = powers[index];
        builder.add(
            record(static_cast<int>(index + 1), ELEMENT_STATUS::OK, {scaled(3030, power, power)}));
        // The bound is tied to the powers above: 9, 9 and 8 are the three listed, and the rest add
        // up to 5 + 1 + 7 + 3 + 2 + 6 + 4 = 28. Change the powers or the argument of the builder
        // and this bound has to follow.
        if (powers[index] < 8) {
            sum_of_others += power;
        }
    }
    const REPORT_MODEL model = builder.finish();
    const std::vector<BLOCK_TOTAL>& blocks = model.highest_blocks();
    ASSERT_EQ(blocks.size(), 3U);
    // Of two blocks of the same power, the earlier first.
    EXPECT_EQ(blocks[0].m_instance.text(), "top/2");
    EXPECT_EQ(blocks[1].m_instance.text(), "top/5");
    EXPECT_EQ(blocks[2].m_instance.text(), "top/7");
    EXPECT_EQ(blocks[2].m_elements, 1U);
    EXPECT_EQ(model.other_blocks().m_blocks, 7U);
    EXPECT_EQ(model.other_blocks().m_elements, 7U);
    // Compared without a tolerance, which holds because sums of small whole numbers are exact in a
    // double.
    EXPECT_EQ(model.other_blocks().m_power.m_after, sum_of_others);
    EXPECT_EQ(model.block_count(), 10U);
    // Every element is listed: a design smaller than LISTED_ELEMENTS.
    const std::vector<ELEMENT_ROW>& elements = model.highest_elements();
    ASSERT_EQ(elements.size(), 10U);
    // Ids are one more than the index in powers: the two 9s are elements 3 and 6, the earlier
    // first, and the 1 is element 2, at the end.
    EXPECT_EQ(elements[0].m_id, 3);
    EXPECT_EQ(elements[1].m_id, 6);
    EXPECT_EQ(elements[9].m_id, 2);
    EXPECT_EQ(elements[0].m_block, "top/2");
    EXPECT_EQ(elements[0].m_path.text(), "top/2");
}

TEST(ReportBuilderHighest, ListsAtMostTheListedElements)
{
    REPORT_BUILDER builder(0);
    builder.begin_block("top/a", ELEMENT_CLASS::ZEB);
    const int count = static_cast<int>(REPORT_MODEL::LISTED_ELEMENTS) + 50;
    for (int id = 1; id <= count; ++id) {
        // Rising, then falling: the highest are in the middle.
        const double power = id <= count / 2 ? id : count - id;
        builder.add(record(id, ELEMENT_STATUS::OK, {scaled(1, power, power)}));
    }
    const REPORT_MODEL model = builder.finish();
    EXPECT_TRUE(model.highest_blocks().empty()) << "--top 0 lists no block";
    EXPECT_EQ(model.other_blocks().m_blocks, 1U);
    const std::vector<ELEMENT_ROW>& elements = model.highest_elements();
    ASSERT_EQ(elements.size(), REPORT_MODEL::LISTED_ELEMENTS);
    for (std::size_t rank = 1; rank < elements.size(); ++rank) {
        ASSERT_GE(elements[rank - 1].m_power.m_after, elements[rank].m_power.m_after) << rank;
    }
    EXPECT_EQ(elements.front().m_id, count / 2);
    // The 50 lowest are the 0, the pairs from 1 to 24, which make 48, and one of the two 25s. The
    // other 25 is the lowest element kept.
    EXPECT_GE(elements.back().m_power.m_after, 25.0) << "the 50 lowest are left out";
}

// Each kept element holds a copy of its path: a model keeps as many as its
// report lists, the highest, and no fewer.
TEST(ReportBuilderHighest, KeepsWhatTheReportLists)
{
    // More elements than the list limit, so that a report which keeps LISTED_ELEMENTS can be told
    // from one that keeps everything.
    const std::size_t count = REPORT_MODEL::LISTED_ELEMENTS + 50;
    struct ROW
    {
        REPORT_FORMAT m_format;
        std::size_t m_top;
        bool m_detail;
        std::size_t m_kept;
    };
    // The text report keeps as many as --top asks for. HTML keeps at least LISTED_ELEMENTS, and
    // more if --top is higher, but with detail it follows --top alone. The other three formats
    // keep none. A --top of count + 1 yields count, since no more elements exist.
    const ROW rows[] = {
        {REPORT_FORMAT::TEXT, 5, false, 5},
        {REPORT_FORMAT::TEXT, 0, false, 0},
        {REPORT_FORMAT::TEXT, count + 1, false, count},
        {REPORT_FORMAT::HTML, 5, false, REPORT_MODEL::LISTED_ELEMENTS},
        {REPORT_FORMAT::HTML, count + 1, false, count},
        {REPORT_FORMAT::HTML, 5, true, 5},
        {REPORT_FORMAT::JSON, 5, false, 0},
        {REPORT_FORMAT::CSV, 5, true, 0},
        {REPORT_FORMAT::SUMMARY, 5, false, 0},
    };
    for (const ROW& row : rows) {
        REPORT_OPTIONS options;
        options.m_top = row.m_top;
        options.m_detail = row.m_detail;
        // listed_elements turns format and options into the number to keep, and the builder has to
        // be given it before the first record, as it discards lower elements while they come in.
        REPORT_BUILDER builder(options, listed_elements(row.m_format, options));
        builder.begin_block("top/a", ELEMENT_CLASS::ZEB);
        for (std::size_t id = 1; id <= count; ++id) {
            // Power equals id, so the element at a given rank must have the id count - rank: the
            // first is count, the next count - 1.
            const double power = static_cast<double>(id);
            builder.add(
                record(static_cast<int>(id), ELEMENT_STATUS::OK, {scaled(1, power, power)}));
        }
        const REPORT_MODEL model = builder.finish();
        const std::vector<ELEMENT_ROW>& elements = model.highest_elements();
        ASSERT_EQ(elements.size(), row.m_kept)
            << report_format_names()[static_cast<std::size_t>(row.m_format)] << " --top "
            << row.m_top << (row.m_detail ? " --detail" : "");
        for (std::size_t rank = 0; rank < elements.size(); ++rank) {
            ASSERT_EQ(elements[rank].m_id, static_cast<int>(count - rank)) << rank;
        }
    }
}

TEST(ReportBuilderSink, HandsOverEachCompleteBlockAndKeepsNoRecord)
{
    REPORT_BUILDER builder;
    std::vector<std::pair<std::string, std::size_t>> handed_over;
    // The sink gets a reference to the block, and the test copies the name and the record count
    // out of it during the call, since the builder does not keep the block afterwards.
    builder.set_block_sink([&](const REPORT_BLOCK& block) {
        handed_over.emplace_back(block.m_instance, block.m_elements.size());
    });
    builder.begin_block("top/a", ELEMENT_CLASS::VOSKA3);
    builder.add(record(1, ELEMENT_STATUS::OK, {scaled(3030, 1.0, 2.0)}));
    builder.add(record(2, ELEMENT_STATUS::OK, {}));
    EXPECT_TRUE(handed_over.empty()) << "a block is handed over once complete";
    // Beginning the next block is what completes top/a and hands it over; finish() does the same
    // for top/b, which no further block follows.
    builder.begin_block("top/b", ELEMENT_CLASS::ZEB);
    builder.add(record(3, ELEMENT_STATUS::OK, {}));
    const REPORT_MODEL model = builder.finish();
    EXPECT_EQ(handed_over,
              (std::vector<std::pair<std::string, std::size_t>>{{"top/a", 2}, {"top/b", 1}}));
    // The records are gone from the model, yet counts, ranking and totals are still there: they
    // are taken as the records pass, not from the stored blocks.
    EXPECT_TRUE(model.blocks().empty());
    EXPECT_EQ(model.element_count(), 3U);
    EXPECT_EQ(model.highest_blocks().at(0).m_instance.text(), "top/a");
    expect_total(model.total(), 1.0, 2.0, 1, 0);
}

TEST(ReportBuilderOrder, RefusesARecordBeforeItsBlock)
{
    REPORT_BUILDER builder;
    // A record has no block of its own to name, so add() throws when begin_block() has not been
    // called.
    EXPECT_THROW(builder.add(ELEMENT_RECORD()), std::logic_error);
}

// A power as an element was given it: VID-binned or not, with or without a
// nominal voltage for its rail.
POWER_RECORD given(POWER_RECORD power, bool vid_bin, std::optional<std::int32_t> nominal,
                   std::int32_t vid_max)
{
    power.m_vid_bin = vid_bin;
    // Tells a missing nominal voltage from one of zero, as both leave 0 in m_nominal.
    power.m_supplied = nominal.has_value();
    power.m_nominal = nominal.value_or(0);
    power.m_vid_max = vid_max;
    return power;
}

// Why a factor is what it is comes from the element's inputs and the factor,
// never from the library's rule of which class scales which rail.
TEST(FactorReason, IsReadFromTheInputsAndTheFactor)
{
    // A factor other than 1 is SCALED even for a power that is not VID-binned. For a factor of 1
    // the inputs decide: not binned, then VID max equal to nominal, and otherwise the rail is not
    // scaled, also where no nominal voltage is given. A power of zero gets no reason, since 0 / 0
    // is no factor.
    const struct
    {
        const char* m_case;
        POWER_RECORD m_power;
        FACTOR_REASON m_reason;
    } cases[] = {
        {"not scaled", given(unscaled(3030, 1.0), true, 800, 900), FACTOR_REASON::NONE},
        {"overflowed",
         given(POWER_RECORD{3030, POWER_STATE::OVERFLOW, 1e308, HUGE_VAL}, true, 800, 900),
         FACTOR_REASON::NONE},
        {"a factor of 1.27", given(scaled(3030, 1.0, 1.265625), true, 800, 900),
         FACTOR_REASON::SCALED},
        {"a factor of 1, not VID-binned", given(scaled(3030, 1.0, 1.0), false, 800, 900),
         FACTOR_REASON::NOT_VID_BINNED},
        {"a factor of 1 at VID max = nominal", given(scaled(3030, 1.0, 1.0), true, 900, 900),
         FACTOR_REASON::VID_MAX_AT_NOMINAL},
        {"a factor of 1 though the voltages differ", given(scaled(4001, 1.0, 1.0), true, 700, 900),
         FACTOR_REASON::RAIL_NOT_SCALED},
        {"a factor of 1 without a nominal voltage", given(scaled(4001, 1.0, 1.0), true, {}, 900),
         FACTOR_REASON::RAIL_NOT_SCALED},
        {"a power of zero", given(scaled(3030, 0.0, 0.0), true, 800, 900), FACTOR_REASON::NONE},
        {"scaled though not VID-binned", given(scaled(3030, 1.0, 2.0), false, 800, 900),
         FACTOR_REASON::SCALED},
    };
    for (const auto& test_case : cases) {
        SCOPED_TRACE(test_case.m_case);
        EXPECT_EQ(factor_reason(test_case.m_power), test_case.m_reason);
    }
}

// A rail's voltages are the ranges over the powers summed, and its currents
// divide each power by the voltage it is drawn at; a power without a
// positive voltage is counted, not divided by.
TEST(ReportBuilderSums, KeepEachRailsVoltagesAndCurrents)
{
    REPORT_BUILDER builder;
    builder.begin_block("top/a", ELEMENT_CLASS::VOSKA3, 4);
    // Binned, so the power before is drawn at the nominal 800 and the power after at the VID max
    // of 1000. The next one is not binned: both its currents divide by its nominal 400, and its
    // VID max of 950 stays out of the range.
    builder.add(record(1, ELEMENT_STATUS::OK, {given(scaled(3030, 0.8, 1.0), true, 800, 1000)}));
    builder.add(record(2, ELEMENT_STATUS::OK, {given(scaled(3030, 0.4, 0.4), false, 400, 950)}));
    // Without a nominal voltage this power is in neither current, even though it has a VID max.
    // That 900 still sets the low end of the VID max range.
    builder.add(record(3, ELEMENT_STATUS::OK, {given(scaled(3030, 0.5, 0.5), true, {}, 900)}));
    builder.add(
        record(4, ELEMENT_STATUS::INTERNAL_ERROR, {given(unscaled(3030, 9.0), true, -800, 700)}));
    const REPORT_MODEL model = builder.finish();
    ASSERT_EQ(model.rail_totals().size(), 1U);
    const RAIL_VOLTAGES& voltages = model.rail_totals()[0].m_voltages;
    ASSERT_TRUE(voltages.m_nominal && voltages.m_vid_max);
    EXPECT_EQ(voltages.m_nominal->m_low, 400);
    EXPECT_EQ(voltages.m_nominal->m_high, 800);
    EXPECT_EQ(voltages.m_vid_max->m_low, 900) << "only the VID-binned powers summed";
    EXPECT_EQ(voltages.m_vid_max->m_high, 1000);
    // The voltages are used as the plain numbers given, without conversion to another unit: 0.001
    // + 0.001 before and the same after.
    EXPECT_DOUBLE_EQ(voltages.m_current_before, 0.8 / 800 + 0.4 / 400);
    EXPECT_DOUBLE_EQ(voltages.m_current_after, 1.0 / 1000 + 0.4 / 400);
    EXPECT_EQ(voltages.m_without_voltage, 1U);
    EXPECT_EQ(model.negative_voltages(), 1U);
}

// Every level of an element's instance path sums it, down to the depth; the
// levels come in tree order, the heaviest child first.
TEST(ReportBuilderSums, OfEachHierarchyLevelDownToTheDepthAndEachPattern)
{
    REPORT_OPTIONS options;
    // Depth 2 stops at top/a and top/b, so the third part of a path such as top/a/x gets no level
    // and its elements count in the two above it.
    options.m_depth = 2;
    options.m_instances = {"top/b*", "top/a/x"};
    REPORT_BUILDER builder(options);
    builder.begin_block("top/a/x", ELEMENT_CLASS::VOSKA3, 2);
    builder.add(record(1, ELEMENT_STATUS::OK, {scaled(3030, 1.0, 2.0)}));
    builder.add(record(2, ELEMENT_STATUS::INTERNAL_ERROR, {unscaled(3030, 4.0)}));
    builder.begin_block("top/b/y", ELEMENT_CLASS::ZEB, 1);
    builder.add(record(3, ELEMENT_STATUS::OK, {scaled(3030, 3.0, 3.0)}));
    builder.begin_block("other", ELEMENT_CLASS::DUV, 1);
    builder.add(record(4, ELEMENT_STATUS::OK, {scaled(3030, 0.5, 0.5)}));
    const REPORT_MODEL model = builder.finish();
    const std::vector<HIERARCHY_NODE>& levels = model.hierarchy();
    ASSERT_EQ(levels.size(), 4U);
    // A parent is an index into this same list, so it depends on the order: top/b with 3.0 comes
    // ahead of top/a with 2.0. The elements of a level include the failed one, unlike those of its
    // power total.
    const struct
    {
        const char* m_path;
        std::size_t m_parent;
        std::size_t m_elements;
        double m_after;
    } expected[] = {
        {"top", HIERARCHY_NODE::NO_PARENT, 3, 5.0},
        {"top/b", 0, 1, 3.0},
        {"top/a", 0, 2, 2.0},
        {"other", HIERARCHY_NODE::NO_PARENT, 1, 0.5},
    };
    for (std::size_t level = 0; level < levels.size(); ++level) {
        SCOPED_TRACE(expected[level].m_path);
        EXPECT_EQ(levels[level].m_path.text(), expected[level].m_path);
        EXPECT_EQ(levels[level].m_parent, expected[level].m_parent);
        EXPECT_EQ(levels[level].m_elements, expected[level].m_elements);
        EXPECT_DOUBLE_EQ(levels[level].m_power.m_after, expected[level].m_after);
    }
    EXPECT_EQ(levels[2].m_internal_errors, 1U);
    EXPECT_EQ(levels[2].m_power.m_left_out, 1U);
    // The known power before scaling includes what was left out of the sums: 1.0 + 4.0.
    EXPECT_DOUBLE_EQ(levels[2].m_power.m_known_before, 5.0);
    ASSERT_EQ(model.selection_totals().size(), 2U);
    // Selection totals stand in the order of the patterns. The star also spans a slash, so top/b*
    // takes in top/b/y. The total over all patterns has 1 + 2 elements, and the one under other
    // matches none.
    EXPECT_EQ(model.selection_totals()[0].m_elements, 1U);
    EXPECT_DOUBLE_EQ(model.selection_totals()[0].m_power.m_after, 3.0);
    EXPECT_EQ(model.selection_totals()[1].m_elements, 2U);
    EXPECT_EQ(model.selected_total().m_elements, 3U);
}

// A level too long to hold in memory is told apart from another and ordered
// by every byte of its path, as a short one is: these differ in their last
// byte only, beyond the pieces in which texts set aside are compared.
TEST(ReportBuilderSums, OfLongHierarchyLevelsByTheirWholePath)
{
    const std::string stem = "top/" + std::string(100 * 1024, 'i');
    REPORT_OPTIONS options;
    options.m_depth = 3;
    REPORT_BUILDER builder(options);
    const struct
    {
        std::string m_block;
        // The last block is itself the level stem + a, which is also the parent of the second
        // block. That level therefore sums its own element and the one below it: 1.0 + 2.0 = 3.0,
        // the same as stem + b with 1.0 + 2.0.
        double m_after;
    } blocks[] = {{stem + "b/x", 1.0}, {stem + "a/x", 2.0}, {stem + "b/y", 2.0}, {stem + "a", 1.0}};
    int id = 0;
    for (const auto& block : blocks) {
        builder.begin_block(block.m_block, ELEMENT_CLASS::ZEB, 1);
        builder.add(record(++id, ELEMENT_STATUS::OK, {scaled(3030, 0.5, block.m_after)}));
    }
    const REPORT_MODEL model = builder.finish();
    const std::vector<HIERARCHY_NODE>& levels = model.hierarchy();
    const struct
    {
        std::string m_path;
        std::size_t m_parent;
        std::size_t m_elements;
        double m_after;
    } expected[] = {
        {"top", HIERARCHY_NODE::NO_PARENT, 4, 6.0},
        // Of the same power, the lower path first.
        {stem + "a", 0, 2, 3.0},
        {stem + "a/x", 1, 1, 2.0},
        {stem + "b", 0, 2, 3.0},
        {stem + "b/y", 3, 1, 2.0},
        {stem + "b/x", 3, 1, 1.0},
    };
    // Must stop the test on a mismatch, as the loop below uses the same index for both lists.
    ASSERT_EQ(levels.size(), std::size(expected));
    for (std::size_t level = 0; level < levels.size(); ++level) {
        SCOPED_TRACE(level);
        // Compared inside EXPECT_TRUE, because a failing EXPECT_EQ would print both paths of 100
        // KiB.
        EXPECT_TRUE(levels[level].m_path.text() == expected[level].m_path);
        EXPECT_EQ(levels[level].m_path.held(), level == 0) << "only the short level held";
        EXPECT_EQ(levels[level].m_parent, expected[level].m_parent);
        EXPECT_EQ(levels[level].m_elements, expected[level].m_elements);
        EXPECT_DOUBLE_EQ(levels[level].m_power.m_after, expected[level].m_after);
    }
}

} // namespace
} // namespace pe_kv_host
