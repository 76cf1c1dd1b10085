#include "reference_host/cli/output_target.h"

#include <cerrno>
#include <climits>
#include <deque>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "reference_host/report/file_descriptor.h"

namespace pe_kv_host {

namespace {

// As many links as the kernel follows in one path.
constexpr int LINK_LIMIT = 40;

[[noreturn]] void fail(int error, const std::string& what)
{
    throw std::system_error(error, std::generic_category(), what);
}

// A folder held open while the path is walked, so that each step starts
// where the last one ended, whatever is renamed meanwhile.
class FOLDER
{
public:
    explicit FOLDER(int descriptor) noexcept : m_descriptor(descriptor) {}

    // Moves into `name`, a folder of this one, or fails with errno. Only
    // `follow` lets the kernel follow a link there.
    bool enter(const char* name, bool follow = false) noexcept
    {
        return replace(openat(m_descriptor.get(), name,
                              O_PATH | O_DIRECTORY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW)));
    }

    bool replace(int next) noexcept
    {
        if (next < 0) {
            return false;
        }
        m_descriptor.reset(next);
        return true;
    }

    int descriptor() const noexcept { return m_descriptor.get(); }

private:
    FILE_DESCRIPTOR m_descriptor;
};

int open_folder(const char* path)
{
    return open(path, O_PATH | O_DIRECTORY | O_CLOEXEC);
}

std::deque<std::string> components(const std::string& path)
{
    std::deque<std::string> names;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t slash = std::min(path.find('/', start), path.size());
        std::string name = path.substr(start, slash - start);
        if (!name.empty() && name != ".") {
            names.push_back(std::move(name));
        }
        start = slash + 1;
    }
    return names;
}

// A link in /proc stands for an open file, which its text only describes
// ("pipe:[1234]", "/tmp/x (deleted)"): it is opened, never read.
bool is_in_proc(int folder)
{
    struct statfs file_system
    {};
    return fstatfs(folder, &file_system) == 0 && file_system.f_type == PROC_SUPER_MAGIC;
}

std::string link_text(int folder, const std::string& name, const std::string& original)
{
    std::vector<char> text(256);
    while (true) {
        const ssize_t length = readlinkat(folder, name.c_str(), text.data(), text.size());
        if (length < 0) {
            fail(errno, "cannot write " + original);
        }
        if (static_cast<std::size_t>(length) < text.size()) {
            return std::string(text.data(), static_cast<std::size_t>(length));
        }
        text.resize(2 * text.size());
    }
}

// The kernel's protection of links in sticky world-writable folders, such
// as /tmp, applied whatever fs.protected_symlinks says: there another user
// may plant a link, which steers the report onto any file the run may
// write. Followed only when the link is the user's or the folder owner's.
bool may_follow(int folder, const struct stat& link)
{
    struct stat status
    {};
    if (fstat(folder, &status) != 0) {
        return false;
    }
    const bool shared = (status.st_mode & S_ISVTX) != 0 && (status.st_mode & S_IWOTH) != 0;
    return !shared || link.st_uid == geteuid() || link.st_uid == status.st_uid;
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

std::string working_folder()
{
    std::error_code error;
    std::filesystem::path folder = std::filesystem::current_path(error);
    return error ? "." : folder.string();
}

std::string joined(const std::string& folder, const std::string& name)
{
    return (std::filesystem::path(folder) / name).string();
}

// The folder that holds `folder`; the root holds itself.
std::string parent_folder(const std::string& folder)
{
    std::filesystem::path parent = std::filesystem::path(folder).parent_path();
    return parent.empty() ? "/" : parent.string();
}

} // namespace

OUTPUT_TARGET find_output_target(const std::string& path)
{
    if (path == "-") {
        return OUTPUT_TARGET{};
    }
    // The path is walked a name at a time from a folder held open, each
    // link's text taking the place of its name: the text of a chain of links
    // never piles up into one path, and each link is judged in its folder.
    std::deque<std::string> rest = components(path);
    bool wants_folder = !path.empty() && path.back() == '/';
    const bool absolute = !path.empty() && path.front() == '/';
    FOLDER folder(open_folder(absolute ? "/" : "."));
    // The folder's path, without links, for the temporary file beside the
    // report and for its rename.
    std::string folder_path = absolute ? "/" : working_folder();
    const std::string in_folder = "cannot create a file in the folder of " + path;
    if (folder.descriptor() < 0) {
        fail(errno, in_folder);
    }
    int links = 0;
    while (!rest.empty()) {
        const std::string name = rest.front();
        rest.pop_front();
        const bool last = rest.empty();
        if (name == "..") {
            if (!folder.enter("..")) {
                fail(errno, in_folder);
            }
            folder_path = parent_folder(folder_path);
            continue;
        }
        struct stat status
        {};
        if (fstatat(folder.descriptor(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            const int error = errno;
            if (last && error == ENOENT && !wants_folder) {
                OUTPUT_TARGET target;
                target.m_kind = OUTPUT_TARGET::KIND::NEW_FILE;
                target.m_path = joined(folder_path, name);
                return target;
            }
            fail(error, last ? "cannot write " + path : in_folder);
        }
        if (S_ISLNK(status.st_mode)) {
            if (is_in_proc(folder.descriptor())) {
                if (last) {
                    return existing_target(path, joined(folder_path, name), true);
                }
                // /proc/self and its kin: the kernel knows where they go.
                if (!folder.enter(name.c_str(), true)) {
                    fail(errno, in_folder);
                }
                folder_path = joined(folder_path, name);
                continue;
            }
            if (++links > LINK_LIMIT) {
                fail(ELOOP, "cannot write " + path);
            }
            if (!may_follow(folder.descriptor(), status)) {
                fail(EACCES, "cannot write " + path +
                                 " (a link of another user in a folder that anyone may write)");
            }
            const std::string text = link_text(folder.descriptor(), name, path);
            if (text.empty()) {
                fail(ENOENT, "cannot write " + path);
            }
            std::deque<std::string> target = components(text);
            rest.insert(rest.begin(), target.begin(), target.end());
            if (last && text.back() == '/') {
                wants_folder = true;
            }
            if (text.front() == '/') {
                if (!folder.replace(open_folder("/"))) {
                    fail(errno, in_folder);
                }
                folder_path = "/";
            }
            continue;
        }
        if (S_ISDIR(status.st_mode)) {
            if (last) {
                fail(EISDIR, "cannot write " + path);
            }
            if (!folder.enter(name.c_str())) {
                fail(errno, in_folder);
            }
            folder_path = joined(folder_path, name);
            continue;
        }
        if (!last || wants_folder) {
            fail(ENOTDIR, last ? "cannot write " + path : in_folder);
        }
        return existing_target(path, joined(folder_path, name), false);
    }
    // The path ends in a folder: ".", "/", "x/..".
    fail(EISDIR, "cannot write " + path);
}

} // namespace pe_kv_host
