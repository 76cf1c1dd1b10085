#include "reference_host/report/report_spool.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace pe_kv_host {

namespace {

// The folder of the temporary file, and how it was chosen, for a message
// that tells the user what to change.
std::string folder_named(const std::string& folder, bool from_tmpdir)
{
    return from_tmpdir ? folder + " (TMPDIR)" : folder;
}

[[noreturn]] void fail(int error, const std::string& folder)
{
    throw std::system_error(error == 0 ? EIO : error, std::generic_category(),
                            "cannot set the report aside in a temporary file in " + folder);
}

// A file without a name, in `folder`: made so where the file system can, or
// named and removed at once.
int open_unnamed(const std::string& folder)
{
    const int descriptor = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (descriptor >= 0) {
        return descriptor;
    }
    std::string pattern = folder + "/pe-kv-host-report.XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int named = mkostemp(name.data(), O_CLOEXEC);
    if (named >= 0) {
        unlink(name.data());
    }
    return named;
}

} // namespace

REPORT_OUTPUT& REPORT_SPOOL::output()
{
    if (m_output) {
        return *m_output;
    }
    const char* const tmpdir = std::getenv("TMPDIR");
    const bool from_tmpdir = tmpdir != nullptr && *tmpdir != '\0';
    m_folder = folder_named(from_tmpdir ? tmpdir : "/tmp", from_tmpdir);
    const int descriptor = open_unnamed(from_tmpdir ? tmpdir : "/tmp");
    if (descriptor < 0) {
        fail(errno, m_folder);
    }
    m_file.reset(fdopen(descriptor, "w+b"));
    if (!m_file) {
        const int error = errno;
        close(descriptor);
        fail(error, m_folder);
    }
    m_output = std::make_unique<REPORT_OUTPUT>(
        m_file.get(), "cannot set the report aside in a temporary file in " + m_folder);
    return *m_output;
}

void REPORT_SPOOL::copy_to(REPORT_OUTPUT& output)
{
    if (!m_output) {
        return;
    }
    m_output->flush();
    std::rewind(m_file.get());
    std::vector<char> chunk(std::size_t(1) << 16);
    std::size_t count = 0;
    while ((count = std::fread(chunk.data(), 1, chunk.size(), m_file.get())) > 0) {
        output.write(std::string_view(chunk.data(), count));
    }
    if (std::ferror(m_file.get()) != 0) {
        fail(errno, m_folder);
    }
}

} // namespace pe_kv_host
