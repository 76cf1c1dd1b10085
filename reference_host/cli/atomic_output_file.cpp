#include "reference_host/cli/atomic_output_file.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <system_error>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "reference_host/cli/interrupt_cleanup.h"

namespace pe_kv_host {

namespace {

// Tries of a random temporary name before the folder is taken to be full of
// them.
constexpr int NAME_TRIES = 100;
constexpr std::size_t RANDOM_LENGTH = 6;

std::string descriptor_link(int descriptor)
{
    return "/proc/self/fd/" + std::to_string(descriptor);
}

// The kernels and file systems that cannot make a file without a name say
// so with one of these; any other failure is the folder's.
bool lacks_unnamed_files(int error)
{
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

std::string random_letters()
{
    static constexpr char LETTERS[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[RANDOM_LENGTH] = {};
    if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        // No entropy yet: a name that only has to differ from its
        // neighbours' does with the clock and the process.
        static std::uint64_t s_count = 0;
        std::uint64_t mixed = static_cast<std::uint64_t>(
                                  std::chrono::steady_clock::now().time_since_epoch().count()) ^
                              (static_cast<std::uint64_t>(getpid()) << 32) ^
                              ++s_count * 0x9E3779B97F4A7C15ULL;
        for (unsigned char& byte : bytes) {
            byte = static_cast<unsigned char>(mixed);
            mixed = (mixed >> 8) | (mixed << 56);
        }
    }
    std::string letters;
    for (const unsigned char byte : bytes) {
        letters += LETTERS[byte % (sizeof LETTERS - 1)];
    }
    return letters;
}

} // namespace

ATOMIC_OUTPUT_FILE::ATOMIC_OUTPUT_FILE(std::string path, const struct stat* replaced,
                                       TEMPORARY temporary, std::string shown)
    : m_path(std::move(path)), m_shown(shown.empty() ? m_path : std::move(shown))
{
    const std::size_t slash = m_path.rfind('/');
    m_folder = slash == std::string::npos ? "." : slash == 0 ? "/" : m_path.substr(0, slash);
    const std::string name = slash == std::string::npos ? m_path : m_path.substr(slash + 1);
    if (name.empty()) {
        throw std::system_error(EISDIR, std::generic_category(), "cannot write " + m_shown);
    }
    if (replaced != nullptr) {
        m_replaced = *replaced;
        check_replaceable();
    }
    // "." + name + "." + RANDOM_LENGTH letters must be a name the folder
    // can hold: the name is cut, at a character's start, to make room.
    const long limit = pathconf(m_folder.c_str(), _PC_NAME_MAX);
    const std::size_t name_max = limit > 0 ? static_cast<std::size_t>(limit) : NAME_MAX;
    std::size_t kept =
        std::min(name.size(), std::max(name_max, RANDOM_LENGTH + 3) - RANDOM_LENGTH - 2);
    while (kept > 0 && (static_cast<unsigned char>(name[kept]) & 0xC0) == 0x80) {
        --kept;
    }
    m_prefix = (slash == std::string::npos ? std::string() : m_path.substr(0, slash + 1)) + "." +
               name.substr(0, kept) + ".";

    if (temporary == TEMPORARY::UNNAMED_WHERE_POSSIBLE) {
        // A replacement is private until it takes the replaced file's
        // mode; a new file has the mode of any new file of the user's.
        const int descriptor =
            ::open(m_folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, m_replaced ? 0600 : 0666);
        if (descriptor < 0 && !lacks_unnamed_files(errno)) {
            cannot_create(errno);
        }
        // It is linked into place through /proc, which a container may lack.
        if (descriptor >= 0 && access(descriptor_link(descriptor).c_str(), F_OK) == 0) {
            m_unnamed = true;
            m_descriptor = descriptor;
            if (m_replaced) {
                try {
                    take_replaced_attributes(descriptor);
                } catch (...) {
                    discard();
                    throw;
                }
            }
            return;
        }
        if (descriptor >= 0) {
            close(descriptor);
        }
    }
    // "/." makes a file in place of the folder fail as not a folder.
    if (faccessat(AT_FDCWD, (m_folder + "/.").c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        cannot_create(errno);
    }
}

ATOMIC_OUTPUT_FILE::~ATOMIC_OUTPUT_FILE()
{
    discard();
}

std::FILE* ATOMIC_OUTPUT_FILE::open()
{
    if (!m_unnamed) {
        const INTERRUPT_CLEANUP::HOLD hold;
        for (int tries = 0; m_descriptor < 0; ++tries) {
            std::string name = temporary_name();
            m_descriptor = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                                  m_replaced ? 0600 : 0666);
            if (m_descriptor >= 0) {
                // Taken without an allocation that could fail: the name is
                // removed on every way out from here.
                m_temporary_path.swap(name);
                INTERRUPT_CLEANUP::arm(m_temporary_path);
            } else if (errno != EEXIST || tries == NAME_TRIES) {
                cannot_create(errno);
            }
        }
    }
    try {
        if (!m_unnamed && m_replaced) {
            take_replaced_attributes(m_descriptor);
        }
        m_stream = fdopen(m_descriptor, "wb");
        if (m_stream == nullptr) {
            cannot_write(errno);
        }
    } catch (...) {
        discard();
        throw;
    }
    m_descriptor = -1;
    return m_stream;
}

void ATOMIC_OUTPUT_FILE::take_replaced_attributes(int descriptor) const
{
    const struct stat& replaced = *m_replaced;
    mode_t mode = replaced.st_mode & 07777;
    // A user may give a file neither away nor to a group that is not the
    // user's: the report is then the user's, and a set-id bit goes with the
    // owner or group that it no longer has. Done before fchmod, for
    // changing the owner clears those bits.
    if (fchown(descriptor, replaced.st_uid, replaced.st_gid) != 0) {
        mode &= ~mode_t(S_ISUID);
        if (fchown(descriptor, uid_t(-1), replaced.st_gid) != 0) {
            mode &= ~mode_t(S_ISGID);
        }
    }
    if (fchmod(descriptor, mode) != 0) {
        cannot_write(errno);
    }
}

std::string ATOMIC_OUTPUT_FILE::temporary_name() const
{
    return m_prefix + random_letters();
}

void ATOMIC_OUTPUT_FILE::commit()
{
    errno = 0;
    if (std::fflush(m_stream) != 0 || fsync(fileno(m_stream)) != 0) {
        const int error = errno;
        discard();
        cannot_write(error);
    }
    if (m_unnamed) {
        try {
            link_into_place();
        } catch (...) {
            discard();
            throw;
        }
        std::fclose(m_stream);
        m_stream = nullptr;
        return;
    }
    std::FILE* const stream = m_stream;
    m_stream = nullptr;
    errno = 0;
    if (std::fclose(stream) != 0) {
        const int error = errno;
        discard();
        cannot_write(error);
    }
    rename_into_place();
}

void ATOMIC_OUTPUT_FILE::link_into_place()
{
    const std::string link = descriptor_link(fileno(m_stream));
    // Nothing was there: linked at the path in one step, with no name of
    // its own ever.
    if (!m_replaced) {
        if (linkat(AT_FDCWD, link.c_str(), AT_FDCWD, m_path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            return;
        }
        if (errno != EEXIST) {
            cannot_write(errno);
        }
    }
    // A link cannot replace a file: it takes a temporary name first.
    {
        const INTERRUPT_CLEANUP::HOLD hold;
        for (int tries = 0; m_temporary_path.empty(); ++tries) {
            std::string name = temporary_name();
            if (linkat(AT_FDCWD, link.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                m_temporary_path.swap(name);
                INTERRUPT_CLEANUP::arm(m_temporary_path);
            } else if (errno != EEXIST || tries == NAME_TRIES) {
                cannot_write(errno);
            }
        }
    }
    rename_into_place();
}

void ATOMIC_OUTPUT_FILE::rename_into_place()
{
    const INTERRUPT_CLEANUP::HOLD hold;
    if (std::rename(m_temporary_path.c_str(), m_path.c_str()) != 0) {
        const int error = errno;
        discard();
        cannot_write(error);
    }
    m_temporary_path.clear();
    INTERRUPT_CLEANUP::disarm();
}

// What would refuse the rename only after the whole run.
void ATOMIC_OUTPUT_FILE::check_replaceable() const
{
    struct statvfs mount
    {};
    if (statvfs(m_folder.c_str(), &mount) == 0 && (mount.f_flag & ST_RDONLY) != 0) {
        cannot_replace(EROFS, "");
    }
    // No rename replaces a mount point, such as a file bound over another.
    // The kernel says so itself: a device apart from the folder's would
    // also be an overlay's file.
#ifdef STATX_ATTR_MOUNT_ROOT
    struct statx replaced
    {};
    if (statx(AT_FDCWD, m_path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_TYPE, &replaced) == 0 &&
        (replaced.stx_attributes_mask & replaced.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0) {
        cannot_replace(EBUSY, " (it is a mount point)");
    }
#endif
    struct stat folder
    {};
    const bool folder_known = stat(m_folder.c_str(), &folder) == 0;
    // The owner of a sticky folder or of the file may replace it, and
    // root; the file's flags bind root too.
    const uid_t user = geteuid();
    if (folder_known && (folder.st_mode & S_ISVTX) != 0 && user != 0 && user != folder.st_uid &&
        user != m_replaced->st_uid) {
        cannot_replace(EPERM, " (another user's file in a sticky folder)");
    }
    const int descriptor = ::open(m_path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor >= 0) {
        int flags = 0;
        const bool known = ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0;
        close(descriptor);
        if (known && (flags & FS_IMMUTABLE_FL) != 0) {
            cannot_replace(EPERM, " (it is immutable)");
        }
        if (known && (flags & FS_APPEND_FL) != 0) {
            cannot_replace(EPERM, " (it is append-only)");
        }
    }
}

void ATOMIC_OUTPUT_FILE::cannot_replace(int error, const char* why) const
{
    throw std::system_error(error, std::generic_category(), "cannot replace " + m_shown + why);
}

void ATOMIC_OUTPUT_FILE::cannot_create(int error) const
{
    throw std::system_error(error, std::generic_category(),
                            "cannot create a file in the folder of " + m_shown);
}

void ATOMIC_OUTPUT_FILE::cannot_write(int error) const
{
    throw std::system_error(error == 0 ? EIO : error, std::generic_category(),
                            "cannot write " + m_shown);
}

void ATOMIC_OUTPUT_FILE::discard() noexcept
{
    if (m_stream != nullptr) {
        std::fclose(m_stream);
        m_stream = nullptr;
    }
    if (m_descriptor >= 0) {
        close(m_descriptor);
        m_descriptor = -1;
    }
    if (!m_temporary_path.empty()) {
        const INTERRUPT_CLEANUP::HOLD hold;
        unlink(m_temporary_path.c_str());
        m_temporary_path.clear();
        INTERRUPT_CLEANUP::disarm();
    }
}

} // namespace pe_kv_host
