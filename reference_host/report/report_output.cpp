#include "reference_host/report/report_output.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

#include <sys/sendfile.h>
#include <unistd.h>

#include "reference_host/report/unnamed_file.h"

namespace pe_kv_host {

namespace {

// What an output without a stream holds at first: a few elements' text.
constexpr std::size_t FIRST_MEMORY = std::size_t(1) << 16;

// What a copy from a file reads at a time.
constexpr std::size_t READ_BACK = std::size_t(1) << 16;
// What a copy from a file sends in one call, well below the kernel's limit.
constexpr std::size_t SEND_MOST = std::size_t(1) << 30;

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

REPORT_OUTPUT::REPORT_OUTPUT(SPILL spill) : m_spill(spill)
{
    grow(0);
}

void REPORT_OUTPUT::spill()
{
    m_spilled = open_unnamed_file("a part of the report");
    m_stream = m_spilled.get();
    m_failure = cannot_set_aside("a part of the report");
    write_buffer();
}

void REPORT_OUTPUT::fail_to_write() const
{
    throw std::system_error(errno == 0 ? EIO : errno, std::generic_category(), m_failure);
}

void REPORT_OUTPUT::grow(std::size_t size)
{
    if (m_stream == nullptr && must_spill(size)) {
        spill();
        if (m_size + size <= m_capacity) {
            return;
        }
    }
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
    m_written += m_size;
    m_size = 0;
}

void REPORT_OUTPUT::write_through(std::string_view text)
{
    write_buffer();
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), m_stream) != text.size()) {
        fail_to_write();
    }
    m_written += text.size();
}

void REPORT_OUTPUT::start_again(std::size_t kept)
{
    // spill() names the failure of the next file, if there is one.
    if (m_spilled) {
        m_spilled.reset();
        m_stream = nullptr;
    }
    m_written = 0;
    m_size = 0;
    if (m_capacity > kept) {
        m_data.reset();
        m_capacity = 0;
        grow(0);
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

std::size_t REPORT_OUTPUT::send_from(int descriptor, std::size_t begin, std::size_t end)
{
    // In order after what is buffered, which goes first.
    flush();
    const int target = fileno(m_stream);
    auto offset = static_cast<off_t>(begin);
    while (static_cast<std::size_t>(offset) < end) {
        const std::size_t size = std::min(end - static_cast<std::size_t>(offset), SEND_MOST);
        errno = 0;
        const ssize_t sent = sendfile(target, descriptor, &offset, size);
        if (sent > 0) {
            m_written += static_cast<std::size_t>(sent);
            continue;
        }
        // Where the kernel cannot send between these two (a file opened to
        // append, a target that takes no splice), the bytes are read and
        // written as any others.
        if (sent < 0 && (errno == EINVAL || errno == ENOSYS) &&
            static_cast<std::size_t>(offset) == begin) {
            return begin;
        }
        if (sent == 0) {
            throw std::system_error(EIO, std::generic_category(),
                                    "cannot read back a part of the report set aside");
        }
        if (errno != EINTR) {
            fail_to_write();
        }
    }
    return end;
}

void REPORT_OUTPUT::copy_to(REPORT_OUTPUT& output, std::size_t begin, std::size_t end)
{
    if (m_stream == nullptr) {
        output.write(text().substr(begin, end - begin));
        return;
    }
    flush();
    const int descriptor = fileno(m_stream);
    if (output.m_stream != nullptr) {
        begin = output.send_from(descriptor, begin, end);
    }
    while (begin < end) {
        const std::size_t size = std::min(end - begin, READ_BACK);
        char* const at = output.reserve(size);
        const ssize_t count = pread(descriptor, at, size, static_cast<off_t>(begin));
        if (count <= 0) {
            throw std::system_error(count == 0 ? EIO : errno, std::generic_category(),
                                    "cannot read back a part of the report set aside");
        }
        output.commit(at + count);
        output.flush_if_full();
        begin += static_cast<std::size_t>(count);
    }
}

} // namespace pe_kv_host
