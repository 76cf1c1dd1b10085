// The program on several threads: whatever --jobs says, the reports are
// byte for byte the same, in every format, to a file and to the standard
// output; without --keep-going the run stops at the same first internal
// error and writes no report. Run under ThreadSanitizer by the tsan preset.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/wait.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "reference_host/report/report_format.h"
#include "tests/support/generated_design.h"
#include "tests/support/temporary_folder.h"

namespace {

namespace fs = std::filesystem;
using pe_kv_test::FAULT;

struct RUN
{
    int m_status = -1;
    std::string m_stdout;
    std::string m_stderr;
    // The --output file, when the run was given one and left it.
    std::string m_report;
    bool m_report_written = false;
};

class ReferenceHostJobs : public testing::Test
{
protected:
    fs::path design(const std::string& json, const std::string& name) const
    {
        pe_kv_test::write_text(m_folder.path() / name, json);
        return m_folder.path() / name;
    }

    // Runs the program on `design` with `arguments`, the report to a file
    // when `to_file`, else to the standard output.
    RUN run(const fs::path& design, const std::vector<std::string>& arguments, bool to_file) const
    {
        const fs::path report = m_folder.path() / "report";
        const fs::path out = m_folder.path() / "run.stdout";
        const fs::path err = m_folder.path() / "run.stderr";
        std::string command = fmt::format("'{}' '{}'", PE_KV_HOST_EXECUTABLE, design.string());
        for (const std::string& argument : arguments) {
            command += " " + argument;
        }
        if (to_file) {
            command += fmt::format(" --output '{}'", report.string());
        }
        command += fmt::format(" >'{}' 2>'{}' </dev/null", out.string(), err.string());
        const int status = std::system(command.c_str());
        RUN result;
        result.m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.m_stdout = pe_kv_test::read_text(out);
        result.m_stderr = pe_kv_test::read_text(err);
        result.m_report_written = fs::exists(report);
        if (result.m_report_written) {
            result.m_report = pe_kv_test::read_text(report);
        }
        fs::remove(report);
        fs::remove(out);
        fs::remove(err);
        return result;
    }

    pe_kv_test::TEMPORARY_FOLDER m_folder{"pe-kv-host-jobs"};
};

// Every format the program writes, from its own table.
const std::vector<std::string> FORMATS = pe_kv_host::report_format_names();
const char* const JOBS[] = {"1", "2", "8"};

TEST_F(ReferenceHostJobs, WritesTheSameReportsWhateverTheJobs)
{
    // About 8,000 elements: several chunks, each failing here and there.
    const fs::path path = design(pe_kv_test::generated_design(5, 2300), "design.json");
    for (const std::string& format : FORMATS) {
        for (const bool to_file : {true, false}) {
            SCOPED_TRACE(fmt::format("--format {}, {}", format, to_file ? "a file" : "stdout"));
            const std::vector<std::string> arguments = {"--format", format, "--keep-going"};
            std::vector<std::string> with_jobs = arguments;
            with_jobs.insert(with_jobs.end(), {"--jobs", JOBS[0]});
            const RUN one_job = run(path, with_jobs, to_file);
            EXPECT_EQ(one_job.m_status, 3) << one_job.m_stderr << "internal errors recorded";
            const std::string& expected = to_file ? one_job.m_report : one_job.m_stdout;
            // The summary, which lists no element, is the smallest.
            ASSERT_GT(expected.size(), 1000U);
            for (const char* jobs : JOBS) {
                SCOPED_TRACE(fmt::format("--jobs {}", jobs));
                with_jobs.back() = jobs;
                const RUN other = run(path, with_jobs, to_file);
                EXPECT_EQ(other.m_status, one_job.m_status);
                EXPECT_EQ(other.m_stderr, one_job.m_stderr);
                EXPECT_TRUE((to_file ? other.m_report : other.m_stdout) == expected)
                    << "the report differs";
                EXPECT_EQ(other.m_report_written, to_file);
            }
            // The default: one job for each processor.
            const RUN by_default = run(path, arguments, to_file);
            EXPECT_TRUE((to_file ? by_default.m_report : by_default.m_stdout) == expected);
        }
    }
}

TEST_F(ReferenceHostJobs, StopsAtTheSameFirstInternalErrorWhateverTheJobs)
{
    // The first in the engine's order lies far behind an earlier element's
    // later operation, in another chunk.
    struct STOP_CASE
    {
        std::vector<FAULT> m_faults;
        // What the message names.
        const char* m_operation;
        const char* m_block;
    };
    std::vector<STOP_CASE> designs(2);
    designs[0] = {std::vector<FAULT>(600, FAULT::NONE), "internal error in annotate_power",
                  "voska3_550/"};
    designs[0].m_faults[1] = FAULT::SCALE;
    designs[0].m_faults[550] = FAULT::ANNOTATE_POWER;
    designs[1] = {std::vector<FAULT>(600, FAULT::NONE), "internal error in constructor",
                  "voska3_590/"};
    designs[1].m_faults[3] = FAULT::GET_VEXO_INFO;
    designs[1].m_faults[300] = FAULT::ANNOTATE_TOGGLE_RATE;
    designs[1].m_faults[590] = FAULT::CONSTRUCT;
    for (std::size_t index = 0; index < designs.size(); ++index) {
        const fs::path path = design(pe_kv_test::design_of(designs[index].m_faults),
                                     fmt::format("design{}.json", index));
        for (const std::string& format : FORMATS) {
            for (const bool to_file : {true, false}) {
                SCOPED_TRACE(fmt::format("design {}, --format {}, {}", index, format,
                                         to_file ? "a file" : "stdout"));
                std::vector<std::string> arguments = {"--format", format, "--jobs", JOBS[0]};
                const RUN one_job = run(path, arguments, to_file);
                EXPECT_EQ(one_job.m_status, 3);
                EXPECT_NE(one_job.m_stderr.find(designs[index].m_operation), std::string::npos)
                    << one_job.m_stderr;
                EXPECT_NE(one_job.m_stderr.find(designs[index].m_block), std::string::npos)
                    << one_job.m_stderr;
                for (const char* jobs : JOBS) {
                    SCOPED_TRACE(fmt::format("--jobs {}", jobs));
                    arguments.back() = jobs;
                    const RUN other = run(path, arguments, to_file);
                    EXPECT_EQ(other.m_status, 3);
                    EXPECT_EQ(other.m_stderr, one_job.m_stderr);
                    EXPECT_FALSE(other.m_report_written) << "no report";
                    EXPECT_EQ(other.m_stdout, "") << "no report";
                }
            }
        }
    }
}

} // namespace
