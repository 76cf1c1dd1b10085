#include "reference_host/cli/report_destination.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "reference_host/cli/atomic_output_file.h"
#include "reference_host/cli/output_target.h"

namespace pe_kv_host {

namespace {

[[noreturn]] void cannot_write(int error, const std::string& name)
{
    throw std::system_error(error == 0 ? EIO : error, std::generic_category(),
                            "cannot write " + name);
}

// Whether a report to `target` would be written into one of `files`,
// however either is named (a link, a hard link, the standard streams).
bool reaches(const OUTPUT_TARGET& target, const std::vector<struct stat>& files)
{
    if (target.m_kind == OUTPUT_TARGET::KIND::NEW_FILE || files.empty()) {
        return false;
    }
    struct stat reached = target.m_status;
    if (target.m_kind == OUTPUT_TARGET::KIND::STANDARD_OUTPUT &&
        fstat(STDOUT_FILENO, &reached) != 0) {
        return false;
    }
    return std::any_of(files.begin(), files.end(), [&](const struct stat& file) {
        return reached.st_dev == file.st_dev && reached.st_ino == file.st_ino;
    });
}

// Whether `status` is that of the null device, which discards whatever it
// is given: nothing written there can be seen, so a report that stops
// halfway leaves nothing there either.
bool is_null_device(const struct stat& status) noexcept
{
    return S_ISCHR(status.st_mode) && major(status.st_rdev) == 1 && minor(status.st_rdev) == 3;
}

} // namespace

REPORT_DESTINATION::REPORT_DESTINATION(const std::optional<std::string>& output,
                                       const std::vector<struct stat>& inputs, TEMPORARY temporary)
    : m_name(output && *output != "-" ? *output : "the standard output")
{
    const OUTPUT_TARGET target = find_output_target(output.value_or("-"));
    if (reaches(target, inputs)) {
        throw REACHES_INPUT(m_name + " is a file that the run reads");
    }
    using KIND = OUTPUT_TARGET::KIND;
    switch (target.m_kind) {
    case KIND::STANDARD_OUTPUT: {
        m_stream = stdout;
        struct stat status
        {};
        m_discards = fstat(STDOUT_FILENO, &status) == 0 && is_null_device(status);
        break;
    }
    case KIND::NEW_FILE:
        m_file = std::make_unique<ATOMIC_OUTPUT_FILE>(target.m_path, nullptr, temporary, m_name);
        break;
    case KIND::REPLACED_FILE:
        m_file = std::make_unique<ATOMIC_OUTPUT_FILE>(target.m_path, &target.m_status, temporary,
                                                      m_name);
        break;
    case KIND::DIRECT: {
        // A file reached through a descriptor's link is appended to, as
        // its descriptor's own writer would; O_NOCTTY keeps a terminal
        // from becoming the run's controlling one.
        FILE_DESCRIPTOR descriptor(
            ::open(target.m_path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC |
                                              (S_ISREG(target.m_status.st_mode) ? O_APPEND : 0)));
        if (descriptor) {
            m_direct = descriptor.open_stream("wb");
        }
        if (!m_direct) {
            cannot_write(errno, m_name);
        }
        m_stream = m_direct.get();
        m_discards = is_null_device(target.m_status);
        break;
    }
    }
}

// Here, where ATOMIC_OUTPUT_FILE is whole.
REPORT_DESTINATION::~REPORT_DESTINATION() = default;

bool REPORT_DESTINATION::is_unnamed() const noexcept
{
    return m_file && m_file->is_unnamed();
}

REPORT_OUTPUT& REPORT_DESTINATION::output(STREAMING streaming)
{
    if (m_output) {
        return *m_output;
    }
    // A report to the null device goes as it is written: setting it aside
    // would cost its whole size in a temporary file, for nothing.
    if (!m_file && streaming == STREAMING::SET_ASIDE && !m_discards) {
        return m_aside.output();
    }
    return m_output.emplace(m_file ? m_file->open() : m_stream);
}

void REPORT_DESTINATION::commit()
{
    if (!m_output) {
        // Set aside, or nothing written at all: either way copied out now.
        m_aside.copy_to(output(STREAMING::DIRECT));
    }
    m_output->flush();
    if (m_file) {
        m_file->commit();
        return;
    }
    errno = 0;
    if (std::fflush(m_stream) != 0) {
        cannot_write(errno, m_name);
    }
    if (m_direct) {
        m_stream = nullptr;
        errno = 0;
        if (std::fclose(m_direct.release()) != 0) {
            cannot_write(errno, m_name);
        }
    }
}

} // namespace pe_kv_host
