#include "reference_host/report/report_output.h"

#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include <fcntl.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include "tests/support/stream_text.h"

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
