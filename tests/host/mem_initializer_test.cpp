/*
 * Checks that a module counts as registered for as long as objects built with its name are alive.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/mem_initializer.h"

TEST(MemInitializer, RegistersForItsLifetime)
{
    EXPECT_EQ(MEM_INITIALIZER::registrations("TEST_MODULE"), 0);
    {
        const MEM_INITIALIZER first("TEST_MODULE");
        auto second = std::make_unique<MEM_INITIALIZER>("TEST_MODULE");
        const MEM_INITIALIZER other("OTHER_MODULE");
        EXPECT_EQ(first.module(), "TEST_MODULE");
        EXPECT_EQ(MEM_INITIALIZER::registrations("TEST_MODULE"), 2);
        const std::vector<std::string> modules = MEM_INITIALIZER::registered_modules();
        // Two live registrations give one entry, and names stand in the order first registered,
        // not alphabetically.
        const std::vector<std::string> expected{"TEST_MODULE", "OTHER_MODULE"};
        EXPECT_EQ(modules, expected);
        second.reset();
        EXPECT_EQ(MEM_INITIALIZER::registrations("TEST_MODULE"), 1);
    }
    EXPECT_EQ(MEM_INITIALIZER::registrations("TEST_MODULE"), 0);
    // Holds only while no other registration is alive in the test program, a static one included.
    EXPECT_TRUE(MEM_INITIALIZER::registered_modules().empty());
}
