#include "reference_host/report/report_output.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace pe_kv_host {

REPORT_OUTPUT::REPORT_OUTPUT(std::FILE* stream) : m_stream(stream)
{
    grow(FLUSH_SIZE);
}

void REPORT_OUTPUT::grow(std::size_t size)
{
    const std::size_t capacity = std::max(2 * m_capacity, m_size + size + FLUSH_SIZE);
    std::unique_ptr<char[]> data(new char[capacity]);
    if (m_size != 0) {
        std::memcpy(data.get(), m_data.get(), m_size);
    }
    m_data = std::move(data);
    m_capacity = capacity;
}

void REPORT_OUTPUT::write_buffer()
{
    errno = 0;
    if (m_size != 0 && std::fwrite(m_data.get(), 1, m_size, m_stream) != m_size) {
        throw std::system_error(errno == 0 ? EIO : errno, std::generic_category(),
                                "cannot write the report");
    }
    m_size = 0;
}

void REPORT_OUTPUT::flush()
{
    write_buffer();
    errno = 0;
    if (std::fflush(m_stream) != 0) {
        throw std::system_error(errno == 0 ? EIO : errno, std::generic_category(),
                                "cannot write the report");
    }
}

} // namespace pe_kv_host
