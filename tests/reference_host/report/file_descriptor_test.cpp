// Ownership of a descriptor through the ways it is handed on: a leak or a
// second close here would, in the program, close the report's stream or
// another file that the kernel gave the same number.
#include "reference_host/report/file_descriptor.h"

#include <gtest/gtest.h>

#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace pe_kv_host {
namespace {

bool is_open(int descriptor)
{
    return fcntl(descriptor, F_GETFD) != -1;
}

int open_pipe_end()
{
    // A pipe: no file system path is involved.
    int ends[2] = {-1, -1};
    EXPECT_EQ(pipe2(ends, O_CLOEXEC), 0);
    close(ends[0]);
    return ends[1];
}

TEST(FileDescriptor, IsClosedOnceWhetherKeptMovedOrReplaced)
{
    int first = -1;
    int second = -1;
    {
        FILE_DESCRIPTOR held(open_pipe_end());
        first = held.get();
        FILE_DESCRIPTOR moved(std::move(held));
        EXPECT_FALSE(held);
        EXPECT_EQ(moved.get(), first);
        moved = FILE_DESCRIPTOR(open_pipe_end());
        second = moved.get();
        EXPECT_FALSE(is_open(first));
        EXPECT_TRUE(is_open(second));
        // Taking back what it holds must not close it.
        moved.reset(second);
        EXPECT_TRUE(is_open(second));
    }
    EXPECT_FALSE(is_open(second));
}

TEST(FileDescriptor, AStreamTakesTheDescriptorOnlyWhenMade)
{
    FILE_DESCRIPTOR made(open_pipe_end());
    const int descriptor = made.get();
    {
        OWNED_FILE stream = made.open_stream("wb");
        ASSERT_TRUE(stream);
        EXPECT_FALSE(made);
        EXPECT_EQ(fileno(stream.get()), descriptor);
    }
    EXPECT_FALSE(is_open(descriptor));

    // A mode that fdopen refuses for a write-only descriptor.
    FILE_DESCRIPTOR refused(open_pipe_end());
    const OWNED_FILE none = refused.open_stream("rb");
    EXPECT_FALSE(none);
    EXPECT_TRUE(refused);
    EXPECT_TRUE(is_open(refused.get()));
}

} // namespace
} // namespace pe_kv_host
