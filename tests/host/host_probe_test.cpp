/*
 * Checks the two scoped probes on the host's conversion helpers: a journal lists the calls made
 * while it is the innermost one open, and an injection counts calls and makes chosen ones throw.
 * The scopes in the tests therefore decide which calls each object sees.
 */
#include <vector>

#include <gtest/gtest.h>

#include "host/gen_util.h"
#include "host/host_call_journal.h"
#include "host/host_fault_injection.h"
#include "host/host_injected_fault.h"

TEST(HostCallJournal, RecordsCallsInOrderAndNests)
{
    HOST_CALL_JOURNAL outer;
    gen_atoi("1");
    {
        HOST_CALL_JOURNAL inner;
        gen_itoa(1, 10);
        EXPECT_EQ(inner.calls(), std::vector<HOST_CALL>{HOST_CALL::GEN_ITOA});
    }
    gen_atoi("2");
    EXPECT_EQ(outer.calls(), (std::vector<HOST_CALL>{HOST_CALL::GEN_ATOI, HOST_CALL::GEN_ATOI}));
    EXPECT_EQ(outer.count(HOST_CALL::GEN_ATOI), 2U);
    // The inner journal kept gen_itoa to itself, and closing it did not pass the call on to the
    // outer one.
    EXPECT_EQ(outer.count(HOST_CALL::GEN_ITOA), 0U);
}

TEST(HostFaultInjection, FailsTheNthCallOnceOrFromThenOn)
{
    const auto outcomes = [](HOST_FAULT_MODE mode) {
        HOST_FAULT_INJECTION injection(2, mode);
        std::vector<bool> failed;
        for (int call = 0; call < 4; ++call) {
            try {
                gen_atoi("1");
                failed.push_back(false);
            } catch (const HOST_INJECTED_FAULT& fault) {
                EXPECT_EQ(fault.call(), HOST_CALL::GEN_ATOI);
                // Ordinals start at 1 while the loop starts at 0, hence the added 1.
                EXPECT_EQ(fault.ordinal(), static_cast<unsigned long long>(call + 1));
                failed.push_back(true);
            }
        }
        EXPECT_TRUE(injection.fired());
        // Calls that throw are counted too, so the total is 4 in both modes.
        EXPECT_EQ(injection.calls(), 4U);
        return failed;
    };
    EXPECT_EQ(outcomes(HOST_FAULT_MODE::ONCE), (std::vector<bool>{false, true, false, false}));
    EXPECT_EQ(outcomes(HOST_FAULT_MODE::FROM_N_ON), (std::vector<bool>{false, true, true, true}));
}

TEST(HostFaultInjection, DisarmedOrUnreachedItNeverFires)
{
    HOST_FAULT_INJECTION injection(1, HOST_FAULT_MODE::FROM_N_ON);
    injection.disarm();
    EXPECT_EQ(gen_atoi("3"), 3);
    EXPECT_FALSE(injection.fired());
    // Disarming stops the throwing, not the counting.
    EXPECT_EQ(injection.calls(), 1U);
}
