#include "reference_host/cli/report_destination.h"

#include <cerrno>
#include <system_error>

#include <fcntl.h>

namespace pe_kv_host {

namespace {

[[noreturn]] void cannot_write(int error, const std::string& name)
{
    throw std::system_error(error == 0 ? EIO : error, std::generic_category(),
                            "cannot write " + name);
}

} // namespace

REPORT_DESTINATION::REPORT_DESTINATION(const std::optional<std::string>& output)
    : REPORT_DESTINATION(output, find_output_target(output.value_or("-")))
{}

REPORT_DESTINATION::REPORT_DESTINATION(const std::optional<std::string>& output,
                                       const OUTPUT_TARGET& target)
    : m_name(output && *output != "-" ? *output : "the standard output")
{
    using KIND = OUTPUT_TARGET::KIND;
    switch (target.m_kind) {
    case KIND::STANDARD_OUTPUT:
        m_stream = stdout;
        break;
    case KIND::NEW_FILE:
        m_file.emplace(target.m_path, nullptr,
                       ATOMIC_OUTPUT_FILE::TEMPORARY::UNNAMED_WHERE_POSSIBLE, m_name);
        return;
    case KIND::REPLACED_FILE:
        m_file.emplace(target.m_path, &target.m_status,
                       ATOMIC_OUTPUT_FILE::TEMPORARY::UNNAMED_WHERE_POSSIBLE, m_name);
        return;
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
        break;
    }
    }
}

REPORT_OUTPUT& REPORT_DESTINATION::output(STREAMING streaming)
{
    if (m_output) {
        return *m_output;
    }
    if (!m_file && streaming == STREAMING::SET_ASIDE) {
        return m_aside.output();
    }
    m_output = std::make_unique<REPORT_OUTPUT>(m_file ? m_file->open() : m_stream);
    return *m_output;
}

void REPORT_DESTINATION::commit()
{
    if (!m_output) {
        // Set aside, or nothing written at all: either way copied out now.
        m_output = std::make_unique<REPORT_OUTPUT>(m_file ? m_file->open() : m_stream);
        m_aside.copy_to(*m_output);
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
