#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "reference_host/cli/atomic_output_file.h"
#include "reference_host/cli/output_target.h"
#include "reference_host/report/file_descriptor.h"
#include "reference_host/report/report_output.h"
#include "reference_host/report/report_spool.h"

namespace pe_kv_host {

// Where the report goes, as OUTPUT_TARGET finds it: the standard output, a
// device or FIFO written as it stands, or a file put in place whole by
// ATOMIC_OUTPUT_FILE. Made before the design is read, so that a place that
// cannot take the report ends the run at once. It hands out the one output
// that the report is written to: the file's own, put in place only once
// complete, or, for a report that goes out as it is written (the standard
// output, a device or a FIFO), one set aside in a temporary file and copied
// out only once complete, so that a run that stops writes nothing there.
// Failures throw std::system_error (or std::runtime_error) naming the place.
class REPORT_DESTINATION
{
public:
    // `output` is the path that --output names; none, or `-`, is the
    // standard output.
    explicit REPORT_DESTINATION(const std::optional<std::string>& output);
    // `target` is what find_output_target found for `output`.
    REPORT_DESTINATION(const std::optional<std::string>& output, const OUTPUT_TARGET& target);
    REPORT_DESTINATION(const REPORT_DESTINATION&) = delete;
    REPORT_DESTINATION& operator=(const REPORT_DESTINATION&) = delete;
    ~REPORT_DESTINATION() = default;

    // How a destination that is not a file takes a report.
    enum class STREAMING
    {
        // Written as it goes: the text is set aside until commit().
        SET_ASIDE,
        // Complete before the first byte: written straight out.
        DIRECT,
    };

    // The output of the report, made at the first call.
    REPORT_OUTPUT& output(STREAMING streaming = STREAMING::SET_ASIDE);
    // The report is complete: flushed, copied out if it was set aside, and
    // put in place if it is a file.
    void commit();

    // Whether the report goes to a file that is put in place only once
    // complete, so that it may be written as the run goes.
    bool is_file() const noexcept { return m_file.has_value(); }

private:
    std::string m_name;
    std::optional<ATOMIC_OUTPUT_FILE> m_file;
    // The stream of a device or FIFO.
    OWNED_FILE m_direct{nullptr, &std::fclose};
    // The standard output, or m_direct's stream.
    std::FILE* m_stream = nullptr;
    std::unique_ptr<REPORT_OUTPUT> m_output;
    REPORT_SPOOL m_aside;
};

} // namespace pe_kv_host
