/*
 * Checks the debug helpers, which format a printf-style message and pass it to the host's log
 * under the PE_KV tag. The log and its level are static state shared between tests, so the fixture
 * empties the log before a test and puts back level 0 afterwards.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/msg_debug_log.h"
#include "power/pe_kv/diagnostics/pe_kv_debug.h"

namespace {

class PeKvDebugTest : public ::testing::Test
{
protected:
    void SetUp() override { MSG_DEBUG_LOG::clear(); }
    void TearDown() override
    {
        MSG_DEBUG_LOG::set_level(0);
        MSG_DEBUG_LOG::clear();
    }
};

} // namespace

TEST_F(PeKvDebugTest, MessagesReachTheHostUnderTheModuleTag)
{
    // False means not shown, yet the message is still recorded, as the comparison below proves.
    EXPECT_FALSE(pe_kv_debug_level2("kind: %s", "GRX_MICRO_TNODES_Z1545A"));
    EXPECT_FALSE(pe_kv_debug(MSG_D_LEVEL_3, "%d of %s", 2, "three"));
    const std::vector<MSG_DEBUG_MESSAGE> expected{
        {"PE_KV", MSG_D_LEVEL_2, "kind: GRX_MICRO_TNODES_Z1545A"},
        {"PE_KV", MSG_D_LEVEL_3, "2 of three"}};
    EXPECT_EQ(MSG_DEBUG_LOG::messages(), expected);
}

TEST_F(PeKvDebugTest, ReturnsWhetherTheHostShowedTheMessage)
{
    MSG_DEBUG_LOG::set_level(2);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(pe_kv_debug_level2("shown %s", "here"));
    EXPECT_FALSE(pe_kv_debug(MSG_D_LEVEL_3, "hidden"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "PE_KV: shown here\n");
}
