#include "reference_host/report/report_output.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace pe_kv_host {

namespace {

// What an output without a stream holds at first: a few elements' text.
constexpr std::size_t FIRST_MEMORY = std::size_t(1) << 16;

} // namespace

REPORT_OUTPUT::REPORT_OUTPUT(std::FILE* stream, std::string failure)
    : m_stream(stream), m_failure(std::move(failure))
{
    grow(FLUSH_SIZE);
}

REPORT_OUTPUT::REPORT_OUTPUT()
{
    grow(0);
}

void REPORT_OUTPUT::fail_to_write() const
{
    throw std::system_error(errno == 0 ? EIO : errno, std::generic_category(), m_failure);
}

void REPORT_OUTPUT::grow(std::size_t size)
{
    // A stream's buffer keeps room for a flush's worth past any write.
    const std::size_t capacity = m_stream != nullptr
                                     ? std::max(2 * m_capacity, m_size + size + FLUSH_SIZE)
                                     : std::max({2 * m_capacity, m_size + size, FIRST_MEMORY});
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
        fail_to_write();
    }
    m_size = 0;
}

void REPORT_OUTPUT::write_through(std::string_view text)
{
    write_buffer();
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), m_stream) != text.size()) {
        fail_to_write();
    }
}

void REPORT_OUTPUT::flush()
{
    if (m_stream == nullptr) {
        return;
    }
    write_buffer();
    errno = 0;
    if (std::fflush(m_stream) != 0) {
        fail_to_write();
    }
}

} // namespace pe_kv_host
