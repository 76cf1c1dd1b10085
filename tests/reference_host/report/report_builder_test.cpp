// The report model as its builder keeps it: the sums and counts that every
// format shows, taken from the records one at a time.
#include "reference_host/report/report_builder.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace pe_kv_host {
namespace {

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

POWER_RECORD unscaled(std::int32_t rail, double before)
{
    return POWER_RECORD{rail, POWER_STATE::NOT_SCALED, before, 0.0};
}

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
        REPORT_BUILDER builder;
        builder.begin_block("top/a", ELEMENT_CLASS::VOSKA3, 3);
        builder.add(record(1, ELEMENT_STATUS::OK, {scaled(3036, 0.5, 0.75)}));
        builder.add(
            record(2, ELEMENT_STATUS::OK, {scaled(3030, 1.0, 2.0), scaled(3036, 0.25, 0.5)}));
        builder.add(record(3, ELEMENT_STATUS::INTERNAL_ERROR, {unscaled(3030, 4.0)}));
        builder.begin_block("top/b", ELEMENT_CLASS::ZEB);
        builder.add(record(4, ELEMENT_STATUS::INTERNAL_ERROR, {}));
        builder.add(record(5, ELEMENT_STATUS::SKIPPED, {unscaled(3036, 8.0)}));
        builder.add(record(6, ELEMENT_STATUS::OK, {scaled(1, 0.125, 0.125)}));
        m_model = builder.finish();
    }

    REPORT_MODEL m_model;
};

TEST_F(ReportBuilder, KeepsEachBlocksRecordsInDesignOrder)
{
    ASSERT_EQ(m_model.blocks().size(), 2U);
    std::vector<int> ids;
    for (const BLOCK_RECORD& block : m_model.blocks()) {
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
    EXPECT_EQ(m_model.internal_errors(), 2U);
}

TEST(ReportBuilderOrder, RefusesARecordBeforeItsBlock)
{
    REPORT_BUILDER builder;
    EXPECT_THROW(builder.add(ELEMENT_RECORD()), std::logic_error);
}

} // namespace
} // namespace pe_kv_host
