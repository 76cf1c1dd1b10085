// The report's buffer formats straight into its room, and a text longer than
// that room is formatted again on its own: either way the bytes are those
// that fmt gives, in order, whatever the output holds already and wherever
// it keeps its text (in memory, spilled to a temporary file, or a stream).
#include "reference_host/report/report_output.h"

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include <fcntl.h>
#include <unistd.h>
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

namespace pe_kv_host {
namespace {

using STREAM = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// A text that shows where each of its bytes came from.
std::string pattern(std::size_t size, char first)
{
    std::string text(size, ' ');
    for (std::size_t at = 0; at < size; ++at) {
        text[at] = static_cast<char>(first + at % 23);
    }
    return text;
}

// Where a copy goes: the kernel sends between files, and to pipes, but not
// to a file opened to append, which takes the bytes read and written.
enum class TARGET
{
    FILE,
    APPENDED_FILE,
    PIPE,
};

// Copies part of a text that a spilled output holds in its file to an output
// of `target`, between bytes of the output's own, and returns what arrived.
std::string copied(TARGET target, const std::string& text, std::size_t begin, std::size_t end)
{
    REPORT_OUTPUT spilled(REPORT_OUTPUT::SPILL{1024});
    spilled.write(text);
    std::string arrived;
    std::thread reader;
    int pipe_ends[2] = {-1, -1};
    STREAM stream(nullptr, &std::fclose);
    if (target == TARGET::PIPE) {
        EXPECT_EQ(pipe(pipe_ends), 0);
        stream.reset(fdopen(pipe_ends[1], "wb"));
        reader = std::thread([&] {
            char bytes[4096];
            for (ssize_t count; (count = read(pipe_ends[0], bytes, sizeof bytes)) > 0;) {
                arrived.append(bytes, static_cast<std::size_t>(count));
            }
            close(pipe_ends[0]);
        });
    } else {
        stream.reset(std::tmpfile());
        if (target == TARGET::APPENDED_FILE) {
            EXPECT_EQ(fcntl(fileno(stream.get()), F_SETFL, O_APPEND), 0);
        }
    }
    {
        REPORT_OUTPUT output(stream.get());
        output.write("before ");
        spilled.copy_to(output, begin, end);
        EXPECT_EQ(output.size(), 7 + (end - begin));
        output.write(" after");
        output.flush();
    }
    if (target == TARGET::PIPE) {
        stream.reset();
        reader.join();
        return arrived;
    }
    std::rewind(stream.get());
    return pe_kv_test::rest_of_stream(stream.get());
}

TEST(ReportOutput, CopiesWhatItSetAsideInOrderToAFileAPipeOrAFileAppendedTo)
{
    const std::string text = pattern(300000, 'a');
    const struct
    {
        std::size_t m_begin;
        std::size_t m_end;
    } parts[] = {{0, text.size()}, {12345, 250001}, {70000, 70000}};
    for (const TARGET target : {TARGET::FILE, TARGET::APPENDED_FILE, TARGET::PIPE}) {
        for (const auto& part : parts) {
            SCOPED_TRACE(testing::Message() << "target " << static_cast<int>(target) << ", bytes "
                                            << part.m_begin << " to " << part.m_end);
            const std::string expected =
                "before " + text.substr(part.m_begin, part.m_end - part.m_begin) + " after";
            const std::string arrived = copied(target, text, part.m_begin, part.m_end);
            ASSERT_EQ(arrived.size(), expected.size());
            EXPECT_TRUE(arrived == expected);
        }
    }
}

TEST(ReportOutput, StartsAgainInMemoryAfterItSpilled)
{
    REPORT_OUTPUT output(REPORT_OUTPUT::SPILL{4096});
    output.write(pattern(100000, 'a'));
    output.start_again(1 << 20);
    EXPECT_EQ(output.size(), 0U);
    const std::string next = pattern(3000, 'A');
    output.write(next);
    EXPECT_EQ(output.text(), next) << "held in memory again, below the bound";
    // And spills again past it, as a new output would.
    const std::string more = pattern(200000, 'k');
    output.write(more);
    EXPECT_EQ(output.size(), next.size() + more.size());
    const STREAM stream(std::tmpfile(), &std::fclose);
    {
        REPORT_OUTPUT copy(stream.get());
        output.copy_to(copy, 0, output.size());
        copy.flush();
    }
    std::rewind(stream.get());
    EXPECT_TRUE(pe_kv_test::rest_of_stream(stream.get()) == next + more);
}

} // namespace
} // namespace pe_kv_host
