#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "reference_host/report/file_descriptor.h"
#include "reference_host/report/report_output.h"
#include "reference_host/report/report_spool.h"

namespace pe_kv_host {

class ATOMIC_OUTPUT_FILE;

// Where the report goes, and the one output that it is written to. Made
// from the path that --output names, before the design is read, so that a
// place that cannot take the report ends the run at once:
// - the standard output, a device or a FIFO is written as it stands, with
//   a report that goes out as it is written set aside in a temporary file
//   and copied out only once complete, so that a run that stops writes
//   nothing there (but to the null device, where nothing written is seen);
// - a regular file is replaced whole, keeping its mode and owner, only once
//   the report is complete (ATOMIC_OUTPUT_FILE); a new file appears whole.
// What the path names, its links followed, is found by
// find_output_target (output_target.h); both are this class's own parts.
// Failures throw std::system_error (or std::runtime_error) naming the place.
class REPORT_DESTINATION
{
public:
    // How a file is kept out of sight until it is complete.
    enum class TEMPORARY
    {
        // Without a name where the file system allows it, else as NAMED.
        UNNAMED_WHERE_POSSIBLE,
        // Under a hidden name beside it, which every way out removes.
        NAMED,
    };

    // How a destination that is not a file takes a report.
    enum class STREAMING
    {
        // Written as it goes: the text is set aside until commit().
        SET_ASIDE,
        // Complete before the first byte: written straight out.
        DIRECT,
    };

    // The report would reach a file that the run reads.
    class REACHES_INPUT : public std::runtime_error
    {
    public:
        using std::runtime_error::runtime_error;
    };

    // `output` is the path that --output names; none, or `-`, is the
    // standard output. `inputs`: the status of each file that the run
    // reads; an output that reaches one of them (by any name, the standard
    // output included) throws REACHES_INPUT before anything is opened.
    explicit REPORT_DESTINATION(const std::optional<std::string>& output,
                                const std::vector<struct stat>& inputs = {},
                                TEMPORARY temporary = TEMPORARY::UNNAMED_WHERE_POSSIBLE);
    REPORT_DESTINATION(const REPORT_DESTINATION&) = delete;
    REPORT_DESTINATION& operator=(const REPORT_DESTINATION&) = delete;
    ~REPORT_DESTINATION();

    // The output of the report, made at the first call: a file's own, or,
    // for the standard output, a device or a FIFO, as `streaming` says.
    REPORT_OUTPUT& output(STREAMING streaming = STREAMING::SET_ASIDE);
    // The report is complete: flushed, copied out if it was set aside, and
    // put in place if it is a file.
    void commit();

    // Whether the report goes to a file that is put in place only once
    // complete, so that it may be written as the run goes.
    bool is_file() const noexcept { return m_file != nullptr; }
    // Whether that file has no name until commit().
    bool is_unnamed() const noexcept;

private:
    std::string m_name;
    std::unique_ptr<ATOMIC_OUTPUT_FILE> m_file;
    // The stream of a device or FIFO.
    OWNED_FILE m_direct{nullptr, &std::fclose};
    // The standard output, or m_direct's stream.
    std::FILE* m_stream = nullptr;
    // Whether that stream is the null device's, where nothing is set aside.
    bool m_discards = false;
    std::optional<REPORT_OUTPUT> m_output;
    REPORT_SPOOL m_aside;
};

} // namespace pe_kv_host
