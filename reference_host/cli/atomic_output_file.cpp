#include "reference_host/cli/atomic_output_file.h"

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pe_kv_host {

namespace {

[[noreturn]] void fail(int error, const std::string& what)
{
    throw std::system_error(error, std::generic_category(), what);
}

} // namespace

ATOMIC_OUTPUT_FILE::ATOMIC_OUTPUT_FILE(std::string path) : m_path(std::move(path))
{
    const std::size_t slash = m_path.rfind('/');
    const std::string folder =
        slash == std::string::npos ? std::string() : m_path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? m_path : m_path.substr(slash + 1);
    if (name.empty()) {
        fail(EISDIR, "cannot write " + m_path);
    }
    std::string pattern = folder + "." + name + ".XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const int descriptor = mkstemp(buffer.data());
    if (descriptor < 0) {
        fail(errno, "cannot create a file in the folder of " + m_path);
    }
    m_temporary_path.assign(buffer.data());
    // mkstemp makes the file private; the report gets the mode of any new
    // file of the user's.
    const mode_t mask = umask(0);
    umask(mask);
    if (fchmod(descriptor, 0666 & ~mask) != 0 || (m_stream = fdopen(descriptor, "wb")) == nullptr) {
        const int error = errno;
        close(descriptor);
        unlink(m_temporary_path.c_str());
        fail(error, "cannot write " + m_path);
    }
}

ATOMIC_OUTPUT_FILE::~ATOMIC_OUTPUT_FILE()
{
    discard();
}

void ATOMIC_OUTPUT_FILE::commit()
{
    std::FILE* stream = m_stream;
    m_stream = nullptr;
    errno = 0;
    const bool written = std::fflush(stream) == 0 && fsync(fileno(stream)) == 0;
    int error = errno;
    const bool closed = std::fclose(stream) == 0;
    if (written && !closed) {
        error = errno;
    }
    if (!written || !closed || std::rename(m_temporary_path.c_str(), m_path.c_str()) != 0) {
        error = (written && closed) ? errno : error;
        unlink(m_temporary_path.c_str());
        m_temporary_path.clear();
        fail(error == 0 ? EIO : error, "cannot write " + m_path);
    }
    m_temporary_path.clear();
}

void ATOMIC_OUTPUT_FILE::discard() noexcept
{
    if (m_stream != nullptr) {
        std::fclose(m_stream);
        m_stream = nullptr;
    }
    if (!m_temporary_path.empty()) {
        unlink(m_temporary_path.c_str());
        m_temporary_path.clear();
    }
}

} // namespace pe_kv_host
