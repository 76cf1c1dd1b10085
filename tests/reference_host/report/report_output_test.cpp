// The report's buffer formats straight into its room, and a text longer than
// that room is formatted again on its own: either way the bytes are those
// that fmt gives, in order, whatever the output holds already and wherever
// it keeps its text (in memory, spilled to a temporary file, or a stream).
#include "reference_host/report/report_output.h"

#include <cstddef>
#include <string>

#include <fmt/compile.h>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "tests/reference_host/report/report_test_support.h"

namespace {

using pe_kv_host::REPORT_OUTPUT;

enum class KEPT
{
    IN_MEMORY,
    SPILLED,
    STREAM,
};

// What `write` puts out, read back as the output keeps it.
template <class WRITE>
std::string kept_text(KEPT kept, WRITE&& write)
{
    switch (kept) {
    case KEPT::IN_MEMORY: {
        REPORT_OUTPUT output;
        write(output);
        return std::string(output.text());
    }
    case KEPT::SPILLED: {
        // A bound well below the texts, so that most of them go to the file.
        REPORT_OUTPUT output(REPORT_OUTPUT::SPILL{1000});
        write(output);
        REPORT_OUTPUT copy;
        output.copy_to(copy, 0, output.size());
        return std::string(copy.text());
    }
    case KEPT::STREAM:
        return pe_kv_host::written(write);
    }
    return {};
}

TEST(ReportOutput, PrintsTheBytesThatFmtGivesWhateverTheRoomLeft)
{
    // Around the room that a print makes, the first buffer of an output in
    // memory (64 KiB), a text written through (64 KiB) and a flush (1 MiB).
    const std::size_t lengths[] = {0, 1, 250, 256, 257, 5000, 65536, 70000, std::size_t(3) << 20};
    // Before the print: nothing, a buffer nearly full, more than a flush.
    const std::size_t before[] = {0, 65536 - 40, (std::size_t(1) << 20) + 3};
    for (const KEPT kept : {KEPT::IN_MEMORY, KEPT::SPILLED, KEPT::STREAM}) {
        for (const std::size_t filled : before) {
            for (const std::size_t length : lengths) {
                SCOPED_TRACE(testing::Message() << "kept " << static_cast<int>(kept) << ", "
                                                << filled << " bytes before, a text of " << length);
                const std::string prefix(filled, 'p');
                const std::string text(length, 'x');
                const std::string expected = prefix + fmt::format("[{}|{:>6.2f}]", text, 2.5) +
                                             fmt::format("{}:{}\n", text, 42);
                const std::string got = kept_text(kept, [&](REPORT_OUTPUT& output) {
                    output.write(prefix);
                    output.print("[{}|{:>6.2f}]", text, 2.5);
                    output.print_compiled_text(FMT_COMPILE("{}:{}\n"), text, 42);
                });
                ASSERT_EQ(got.size(), expected.size());
                EXPECT_TRUE(got == expected) << "the bytes differ";
            }
        }
    }
}

} // namespace
