/*
 * Closes a held descriptor when another replaces it, or hands it to a stream.
 */
#include "reference_host/report/file_descriptor.h"

#include <unistd.h>

namespace pe_kv_host {

void FILE_DESCRIPTOR::reset(int descriptor) noexcept
{
    // Taking the descriptor already held must not close it.
    if (m_descriptor >= 0 && m_descriptor != descriptor) {
        close(m_descriptor);
    }
    m_descriptor = descriptor;
}

OWNED_FILE FILE_DESCRIPTOR::open_stream(const char* mode) noexcept
{
    OWNED_FILE stream(m_descriptor >= 0 ? fdopen(m_descriptor, mode) : nullptr, &std::fclose);
    if (stream) {
        m_descriptor = -1;
    }
    return stream;
}

} // namespace pe_kv_host
