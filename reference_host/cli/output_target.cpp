#include "reference_host/cli/output_target.h"

#include <cerrno>
#include <stdexcept>
#include <system_error>
#include <vector>

#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace pe_kv_host {

namespace {

// As many links as the kernel follows in one path.
constexpr int LINK_LIMIT = 40;

[[noreturn]] void fail(int error, const std::string& what)
{
    throw std::system_error(error, std::generic_category(), what);
}

std::string folder_of(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A link in /proc stands for an open file, which its text only describes
// ("pipe:[1234]", "/tmp/x (deleted)"): it is opened, never read.
bool is_descriptor_link(const std::string& path)
{
    struct statfs file_system
    {};
    return statfs(folder_of(path).c_str(), &file_system) == 0 &&
           file_system.f_type == PROC_SUPER_MAGIC;
}

std::string link_text(const std::string& path)
{
    std::vector<char> text(256);
    while (true) {
        const ssize_t length = readlink(path.c_str(), text.data(), text.size());
        if (length < 0) {
            fail(errno, "cannot write " + path);
        }
        if (static_cast<std::size_t>(length) < text.size()) {
            return std::string(text.data(), static_cast<std::size_t>(length));
        }
        text.resize(2 * text.size());
    }
}

bool is_standard_output(const struct stat& status)
{
    struct stat output
    {};
    return fstat(STDOUT_FILENO, &output) == 0 && output.st_dev == status.st_dev &&
           output.st_ino == status.st_ino;
}

OUTPUT_TARGET existing_target(const std::string& original, std::string path, bool through_proc)
{
    OUTPUT_TARGET target;
    target.m_path = std::move(path);
    if (stat(target.m_path.c_str(), &target.m_status) != 0) {
        fail(errno, "cannot write " + original);
    }
    const mode_t type = target.m_status.st_mode & S_IFMT;
    if (type == S_IFDIR) {
        fail(EISDIR, "cannot write " + original);
    }
    if ((through_proc || type != S_IFREG) && is_standard_output(target.m_status)) {
        target.m_kind = OUTPUT_TARGET::KIND::STANDARD_OUTPUT;
    } else if (type == S_IFSOCK) {
        throw std::runtime_error("cannot write " + original + ": it is a socket");
    } else if (through_proc || type != S_IFREG) {
        target.m_kind = OUTPUT_TARGET::KIND::DIRECT;
    } else {
        target.m_kind = OUTPUT_TARGET::KIND::REPLACED_FILE;
    }
    return target;
}

} // namespace

OUTPUT_TARGET find_output_target(const std::string& path)
{
    if (path == "-") {
        return OUTPUT_TARGET{};
    }
    std::string at = path;
    for (int links = 0;; ++links) {
        struct stat status
        {};
        if (lstat(at.c_str(), &status) != 0) {
            if (errno != ENOENT && errno != ENOTDIR) {
                fail(errno, "cannot write " + path);
            }
            // A new file, or a folder that is not there, which creating the
            // file tells.
            OUTPUT_TARGET target;
            target.m_kind = OUTPUT_TARGET::KIND::NEW_FILE;
            target.m_path = std::move(at);
            return target;
        }
        if (!S_ISLNK(status.st_mode)) {
            return existing_target(path, std::move(at), false);
        }
        if (is_descriptor_link(at)) {
            return existing_target(path, std::move(at), true);
        }
        if (links == LINK_LIMIT) {
            fail(ELOOP, "cannot write " + path);
        }
        std::string text = link_text(at);
        at = !text.empty() && text.front() == '/' ? std::move(text) : folder_of(at) + "/" + text;
    }
}

} // namespace pe_kv_host
