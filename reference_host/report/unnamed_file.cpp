#include "reference_host/report/unnamed_file.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>

namespace pe_kv_host {

namespace {

const char* temporary_folder()
{
    const char* const tmpdir = std::getenv("TMPDIR");
    return tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : nullptr;
}

[[noreturn]] void fail(int error, const char* what)
{
    throw std::system_error(error == 0 ? EIO : error, std::generic_category(),
                            cannot_set_aside(what));
}

// A file without a name, in `folder`: made so where the file system can, or
// named and removed at once.
FILE_DESCRIPTOR open_unnamed(const std::string& folder)
{
    FILE_DESCRIPTOR descriptor(open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    if (descriptor) {
        return descriptor;
    }
    std::string pattern = folder + "/pe-kv-host-report.XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    FILE_DESCRIPTOR named(mkostemp(name.data(), O_CLOEXEC));
    if (named) {
        unlink(name.data());
    }
    return named;
}

} // namespace

std::string cannot_set_aside(const char* what)
{
    // The folder, and what chose it, tell the user what to change.
    const char* const tmpdir = temporary_folder();
    return fmt::format("cannot set {} aside in a temporary file in {}", what,
                       tmpdir != nullptr ? fmt::format("{} (TMPDIR)", tmpdir) : "/tmp");
}

OWNED_FILE open_unnamed_file(const char* what)
{
    const char* const tmpdir = temporary_folder();
    FILE_DESCRIPTOR descriptor = open_unnamed(tmpdir != nullptr ? tmpdir : "/tmp");
    if (!descriptor) {
        fail(errno, what);
    }
    OWNED_FILE file = descriptor.open_stream("w+b");
    if (!file) {
        fail(errno, what);
    }
    return file;
}

} // namespace pe_kv_host
