/*
 * Checks the debug log and the internal error report. Messages pass through a variadic helper into
 * the host's va_list function, which records each of them and returns whether the selected level
 * also printed it to stderr. The log outlives a test, so the fixture clears it on both sides.
 */
#include <cstdarg>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/msg_debug_log.h"
#include "host/msg_internal_error.h"
#include "host/msg_local_vdebug.h"

namespace {

// The result is held in a local because va_end has to run before the function returns.
bool debug(const char* module, MSG_D_LEVEL level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const bool shown = msg_local_vdebug(module, level, format, args);
    va_end(args);
    return shown;
}

class MsgDebugLogTest : public ::testing::Test
{
protected:
    void SetUp() override { MSG_DEBUG_LOG::clear(); }
    void TearDown() override
    {
        // The level is shared state as well: ShowsNothingAtLevelZero sets none itself and relies
        // on finding 0.
        MSG_DEBUG_LOG::set_level(0);
        MSG_DEBUG_LOG::clear();
    }
};

} // namespace

TEST_F(MsgDebugLogTest, RecordsEveryMessageAndShowsOnlyTheSelectedLevels)
{
    MSG_DEBUG_LOG::set_level(2);
    // Capturing must start before the first message, or its output would escape the comparison.
    testing::internal::CaptureStderr();
    EXPECT_TRUE(debug("MOD", MSG_D_LEVEL_1, "one %d", 1));
    EXPECT_TRUE(debug("MOD", MSG_D_LEVEL_2, "two %s", "x"));
    EXPECT_FALSE(debug("MOD", MSG_D_LEVEL_3, "three"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "MOD: one 1\nMOD: two x\n");

    const std::vector<MSG_DEBUG_MESSAGE> expected{{"MOD", MSG_D_LEVEL_1, "one 1"},
                                                  {"MOD", MSG_D_LEVEL_2, "two x"},
                                                  {"MOD", MSG_D_LEVEL_3, "three"}};
    EXPECT_EQ(MSG_DEBUG_LOG::take(), expected);
    // take() hands the messages over and leaves the log empty.
    EXPECT_TRUE(MSG_DEBUG_LOG::messages().empty());
}

TEST_F(MsgDebugLogTest, ShowsNothingAtLevelZero)
{
    testing::internal::CaptureStderr();
    EXPECT_FALSE(debug("MOD", MSG_D_LEVEL_1, "quiet"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(MSG_DEBUG_LOG::messages().size(), 1U);
}

TEST(MsgInternalError, ReportThrowsTheFourFields)
{
    try {
        MSG_INTERNAL_ERROR::report("x > 0", "MOD", "dir/file.cpp", 12);
    } catch (const MSG_INTERNAL_ERROR& report) {
        EXPECT_EQ(report.message(), "x > 0");
        EXPECT_EQ(report.module(), "MOD");
        EXPECT_EQ(report.file(), "dir/file.cpp");
        EXPECT_EQ(report.line(), 12);
        EXPECT_STREQ(report.what(), "MOD: dir/file.cpp:12: internal error: x > 0");
        return;
    }
    // Reached only if report() returns normally, since the handler leaves the test early.
    ADD_FAILURE() << "report returned";
}
