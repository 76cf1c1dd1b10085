#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "reference_host/report/report_output.h"
#include "reference_host/report/unnamed_file.h"

namespace pe_kv_host {

// Text that a writer sets aside as the blocks come, to follow what it
// writes at the end: held in a temporary file of the folder that TMPDIR
// names (or /tmp), which has no name from the start, so that memory stays
// bounded however long the listing and no way out of the run leaves the
// file behind. Failures throw std::system_error.
class REPORT_SPOOL
{
public:
    REPORT_SPOOL() = default;

    // Where to write; the file is made at the first call.
    REPORT_OUTPUT& output();
    bool empty() const noexcept { return m_output == nullptr; }
    // Writes what was set aside to `output`.
    void copy_to(REPORT_OUTPUT& output);

private:
    OWNED_FILE m_file{nullptr, &std::fclose};
    std::unique_ptr<REPORT_OUTPUT> m_output;
    // The folder of the file, as messages name it.
    std::string m_folder;
};

} // namespace pe_kv_host
