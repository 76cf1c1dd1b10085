// The report's file in both of its ways of being written: without a name
// until it is put in place, and under a hidden temporary name where the file
// system cannot make a file without one. Whichever way out the run takes,
// the folder holds the old file or the new one, and nothing else. The file
// is reached as the run reaches it: through its destination.
#include "reference_host/cli/report_destination.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/temporary_folder.h"

namespace {

namespace fs = std::filesystem;
using pe_kv_host::REPORT_DESTINATION;
using TEMPORARY = REPORT_DESTINATION::TEMPORARY;
using pe_kv_test::read_text;
using pe_kv_test::write_text;

struct stat status_of(const fs::path& path)
{
    struct stat status
    {};
    EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
    return status;
}

mode_t current_umask()
{
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

// In a child of the test: half a report, then the signal.
[[noreturn]] void write_half_and_raise(const std::string& path, TEMPORARY temporary, int signal)
{
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    REPORT_DESTINATION file(path, {}, temporary);
    pe_kv_host::REPORT_OUTPUT& output = file.output();
    output.write("half a report");
    output.flush();
    raise(signal);
    std::_Exit(0);
}

class AtomicOutputFile : public testing::TestWithParam<TEMPORARY>
{
protected:
    std::vector<std::string> names() const { return m_temporary.names(); }

    bool unnamed(const REPORT_DESTINATION& file) const
    {
        // /tmp takes files without a name on the kernels of this project's
        // machines; the named way is asked for explicitly.
        return GetParam() == TEMPORARY::UNNAMED_WHERE_POSSIBLE && file.is_unnamed();
    }

    pe_kv_test::TEMPORARY_FOLDER m_temporary{"pe-kv-output-test"};
    const fs::path& m_folder = m_temporary.path();
    const fs::path m_path = m_folder / "report.txt";
};

TEST_P(AtomicOutputFile, ANewFileAppearsWholeOnlyWhenCommitted)
{
    REPORT_DESTINATION file(m_path.string(), {}, GetParam());
    ASSERT_TRUE(file.is_file());
    EXPECT_THAT(names(), testing::IsEmpty()) << "nothing is named before the report starts";
    pe_kv_host::REPORT_OUTPUT& output = file.output();
    output.write("the report\n");
    output.flush();
    if (unnamed(file)) {
        EXPECT_THAT(names(), testing::IsEmpty());
    } else {
        EXPECT_THAT(names(), testing::ElementsAre(testing::StartsWith(".report.txt.")));
    }
    file.commit();
    EXPECT_EQ(names(), std::vector<std::string>{"report.txt"});
    EXPECT_EQ(read_text(m_path), "the report\n");
    EXPECT_EQ(status_of(m_path).st_mode & 07777, 0666 & ~current_umask());
}

TEST_P(AtomicOutputFile, AReplacedFileKeepsItsModeAndOwner)
{
    const bool root = geteuid() == 0;
    write_text(m_path, "the old report\n");
    // The set-group bit is kept only with the group that it belongs to,
    // which a user who is not root may not give.
    ASSERT_EQ(chmod(m_path.c_str(), root ? 02640 : 0640), 0);
    if (root) {
        ASSERT_EQ(chown(m_path.c_str(), 4321, 8765), 0);
    }
    const struct stat before = status_of(m_path);
    REPORT_DESTINATION file(m_path.string(), {}, GetParam());
    ASSERT_TRUE(file.is_file());
    file.output().write("the new report\n");
    file.commit();
    EXPECT_EQ(read_text(m_path), "the new report\n");
    const struct stat after = status_of(m_path);
    EXPECT_NE(after.st_ino, before.st_ino) << "replaced, not written over";
    EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(names(), std::vector<std::string>{"report.txt"});
}

TEST_P(AtomicOutputFile, AFileGivenUpLeavesTheOldOneAndNothingElse)
{
    write_text(m_path, "the old report\n");
    const struct stat before = status_of(m_path);
    for (const bool opened : {false, true}) {
        SCOPED_TRACE(opened ? "written, not committed" : "never opened");
        REPORT_DESTINATION file(m_path.string(), {}, GetParam());
        if (opened) {
            pe_kv_host::REPORT_OUTPUT& output = file.output();
            for (int line = 0; line < 100000; ++line) {
                output.write("a line of the new report\n");
            }
            output.flush();
        }
    }
    EXPECT_EQ(read_text(m_path), "the old report\n");
    EXPECT_EQ(status_of(m_path).st_ino, before.st_ino) << "the old file itself";
    EXPECT_EQ(names(), std::vector<std::string>{"report.txt"});
}

TEST_P(AtomicOutputFile, ASignalThatEndsTheRunLeavesNoTemporaryFile)
{
    write_text(m_path, "the old report\n");
    const struct stat before = status_of(m_path);
    for (const int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGXCPU, SIGXFSZ}) {
        SCOPED_TRACE(strsignal(signal));
        struct sigaction inherited
        {};
        ASSERT_EQ(sigaction(signal, nullptr, &inherited), 0);
        if (inherited.sa_handler == SIG_IGN) {
            // Started under nohup, say: the run keeps the signal ignored.
            continue;
        }
        EXPECT_EXIT(write_half_and_raise(m_path.string(), GetParam(), signal),
                    testing::KilledBySignal(signal), "");
        EXPECT_EQ(read_text(m_path), "the old report\n");
        EXPECT_EQ(status_of(m_path).st_ino, before.st_ino) << "the old file itself";
        EXPECT_EQ(names(), std::vector<std::string>{"report.txt"});
    }
}

TEST_P(AtomicOutputFile, ANameAtTheFileSystemsLimitGetsATemporaryNameThatFits)
{
    const long name_max = pathconf(m_folder.c_str(), _PC_NAME_MAX);
    ASSERT_GT(name_max, 16);
    const std::string ascii(static_cast<std::size_t>(name_max), 'n');
    // Two-byte characters: the temporary name is cut at a character's start.
    std::string accented;
    while (accented.size() + 2 <= static_cast<std::size_t>(name_max)) {
        accented += "\xC3\xA9";
    }
    for (const std::string& name : {ascii, accented}) {
        SCOPED_TRACE(name.size());
        const fs::path path = m_folder / name;
        write_text(path, "the old report\n");
        REPORT_DESTINATION file(path.string(), {}, GetParam());
        pe_kv_host::REPORT_OUTPUT& output = file.output();
        output.write("the new report\n");
        output.flush();
        for (const std::string& present : names()) {
            EXPECT_LE(present.size(), static_cast<std::size_t>(name_max));
            if (present != name) {
                // "." + the cut name + "." + six letters.
                EXPECT_EQ((present.size() - 8) % (name == accented ? 2 : 1), 0U) << present;
            }
        }
        file.commit();
        EXPECT_EQ(read_text(path), "the new report\n");
        EXPECT_EQ(names(), std::vector<std::string>{name});
        fs::remove(path);
    }
}

TEST_P(AtomicOutputFile, AFolderThatCannotTakeAFileFailsAtOnce)
{
    write_text(m_folder / "file", "");
    const struct
    {
        const char* m_path;
        std::errc m_error;
    } cases[] = {
        {"no/such/folder/report.txt", std::errc::no_such_file_or_directory},
        {"file/report.txt", std::errc::not_a_directory},
    };
    for (const auto& bad : cases) {
        SCOPED_TRACE(bad.m_path);
        const std::string path = (m_folder / bad.m_path).string();
        try {
            REPORT_DESTINATION file(path, {}, GetParam());
            ADD_FAILURE() << "made a file";
        } catch (const std::system_error& error) {
            EXPECT_EQ(error.code(), std::make_error_code(bad.m_error));
            EXPECT_THAT(error.what(),
                        testing::StartsWith("cannot create a file in the folder of " + path));
        }
    }
    EXPECT_EQ(names(), std::vector<std::string>{"file"});
}

INSTANTIATE_TEST_SUITE_P(Temporary, AtomicOutputFile,
                         testing::Values(TEMPORARY::UNNAMED_WHERE_POSSIBLE, TEMPORARY::NAMED),
                         [](const testing::TestParamInfo<TEMPORARY>& info) {
                             return info.param == TEMPORARY::NAMED ? "Named" : "Unnamed";
                         });

} // namespace
