/*
 * Moves the gathered text to the stream and turns a failed write into std::system_error.
 */
#include "reference_host/report_output.h"

#include <cerrno>
#include <system_error>

namespace pe_kv_host {

void REPORT_OUTPUT::write_buffer()
{
    // Cleared so that an older errno is not reported; if it is still 0 after a failure, EIO stands
    // in.
    errno = 0;
    if (m_buffer.size() != 0 &&
        std::fwrite(m_buffer.data(), 1, m_buffer.size(), m_stream) != m_buffer.size()) {
        throw std::system_error(errno == 0 ? EIO : errno, std::generic_category(),
                                "cannot write the report");
    }
    m_buffer.clear();
}

void REPORT_OUTPUT::flush()
{
    // fflush alone would miss what is still in m_buffer.
    write_buffer();
    errno = 0;
    if (std::fflush(m_stream) != 0) {
        throw std::system_error(errno == 0 ? EIO : errno, std::generic_category(),
                                "cannot write the report");
    }
}

} // namespace pe_kv_host
