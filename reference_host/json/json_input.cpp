/*
 * Serves bytes from one of two sources, told apart by m_file: when it is null, m_text is the
 * unread rest of the text in memory.
 */
#include "reference_host/json/json_input.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include <sys/stat.h>

namespace pe_kv_host {

JSON_INPUT::JSON_INPUT(std::FILE* file) noexcept : m_file(file)
{
    struct stat status
    {};
    // The start need not be 0, since the file is read from where it stands. Other files keep -1,
    // which rewind() refuses.
    if (fstat(fileno(file), &status) == 0 && S_ISREG(status.st_mode)) {
        m_start = std::ftell(file);
    }
}

bool JSON_INPUT::rewind() noexcept
{
    if (m_file == nullptr) {
        m_text = m_whole;
        return true;
    }
    return m_start >= 0 && std::fseek(m_file, m_start, SEEK_SET) == 0;
}

std::size_t JSON_INPUT::read(char* into, std::size_t size)
{
    if (m_file == nullptr) {
        const std::size_t count = std::min(size, m_text.size());
        std::memcpy(into, m_text.data(), count);
        m_text.remove_prefix(count);
        return count;
    }
    // Cleared so that an older error is not reported as this one; EIO serves when the failed read
    // sets none.
    errno = 0;
    const std::size_t count = std::fread(into, 1, size, m_file);
    if (count < size && std::ferror(m_file) != 0) {
        throw std::system_error(errno == 0 ? EIO : errno, std::generic_category(),
                                "cannot read the JSON text");
    }
    return count;
}

} // namespace pe_kv_host
