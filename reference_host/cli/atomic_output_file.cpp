#include "reference_host/cli/atomic_output_file.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "reference_host/cli/interrupt_cleanup.h"

namespace pe_kv_host {

namespace {

// Tries of a temporary name taken by another between its making and the
// link to it, before the folder is given up.
constexpr int NAME_TRIES = 100;
// The letters that mkostemps puts at the end of a temporary name.
constexpr char UNIQUE_LETTERS[] = "XXXXXX";
constexpr std::size_t UNIQUE_LENGTH = sizeof UNIQUE_LETTERS - 1;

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

// The mode of any new file of the user's, which mkostemps does not give.
mode_t new_file_mode()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0) {
            return 0666 & ~static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
        }
    }
    // Unknown: private is the side that gives nothing away.
    return 0600;
}

} // namespace

ATOMIC_OUTPUT_FILE::ATOMIC_OUTPUT_FILE(std::string path, const struct stat* replaced,
                                       TEMPORARY temporary, std::string shown)
    : m_path(std::move(path)), m_shown(shown.empty() ? m_path : std::move(shown))
{
    const std::filesystem::path whole(m_path);
    const std::filesystem::path folder = whole.parent_path();
    m_folder = folder.empty() ? "." : folder.string();
    const std::string name = whole.filename().string();
    if (name.empty()) {
        throw std::system_error(EISDIR, std::generic_category(), "cannot write " + m_shown);
    }
    if (replaced != nullptr) {
        m_replaced = *replaced;
        check_replaceable();
    }
    // "." + name + "." + the unique letters must be a name the folder can
    // hold: the name is cut, at a character's start, to make room.
    const long limit = pathconf(m_folder.c_str(), _PC_NAME_MAX);
    const std::size_t name_max = limit > 0 ? static_cast<std::size_t>(limit) : NAME_MAX;
    std::size_t kept =
        std::min(name.size(), std::max(name_max, UNIQUE_LENGTH + 3) - UNIQUE_LENGTH - 2);
    while (kept > 0 && (static_cast<unsigned char>(name[kept]) & 0xC0) == 0x80) {
        --kept;
    }
    m_prefix = (folder / ("." + name.substr(0, kept) + ".")).string();

    if (temporary == TEMPORARY::UNNAMED_WHERE_POSSIBLE) {
        // A replacement is private until it takes the replaced file's
        // mode; a new file has the mode of any new file of the user's.
        FILE_DESCRIPTOR descriptor(
            ::open(m_folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, m_replaced ? 0600 : 0666));
        if (!descriptor && !lacks_unnamed_files(errno)) {
            cannot_create(errno);
        }
        // It is linked into place through /proc, which a container may lack.
        if (descriptor && access(descriptor_link(descriptor.get()).c_str(), F_OK) == 0) {
            if (m_replaced) {
                copy_replaced_attributes(descriptor.get());
            }
            m_unnamed = true;
            m_descriptor = std::move(descriptor);
            return;
        }
    }
    // "/." makes a file in place of the folder fail as not a folder.
    if (faccessat(AT_FDCWD, (m_folder + "/.").c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        cannot_create(errno);
    }
}

std::FILE* ATOMIC_OUTPUT_FILE::open()
{
    if (!m_unnamed) {
        {
            const INTERRUPT_CLEANUP::HOLD hold;
            std::string name;
            m_descriptor = make_temporary(name);
            if (!m_descriptor) {
                cannot_create(errno);
            }
            m_temporary.hold(std::move(name));
        }
        if (m_replaced) {
            copy_replaced_attributes(m_descriptor.get());
        } else if (fchmod(m_descriptor.get(), new_file_mode()) != 0) {
            cannot_write(errno);
        }
    }
    m_stream = m_descriptor.open_stream("wb");
    if (!m_stream) {
        cannot_write(errno);
    }
    return m_stream.get();
}

void ATOMIC_OUTPUT_FILE::copy_replaced_attributes(int descriptor) const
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

FILE_DESCRIPTOR ATOMIC_OUTPUT_FILE::make_temporary(std::string& name) const
{
    name = m_prefix + UNIQUE_LETTERS;
    return FILE_DESCRIPTOR(mkostemps(name.data(), 0, O_CLOEXEC));
}

void ATOMIC_OUTPUT_FILE::commit()
{
    errno = 0;
    if (std::fflush(m_stream.get()) != 0 || fsync(fileno(m_stream.get())) != 0) {
        cannot_write(errno);
    }
    if (m_unnamed) {
        link_into_place();
        m_stream.reset();
        return;
    }
    errno = 0;
    if (std::fclose(m_stream.release()) != 0) {
        cannot_write(errno);
    }
    rename_into_place();
}

void ATOMIC_OUTPUT_FILE::link_into_place()
{
    const std::string link = descriptor_link(fileno(m_stream.get()));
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
    // A link cannot replace a file: it takes a temporary name first, one
    // that mkostemps makes unique and that is freed for the link at once.
    {
        const INTERRUPT_CLEANUP::HOLD hold;
        for (int tries = 0; m_temporary.empty(); ++tries) {
            std::string name;
            if (!make_temporary(name)) {
                cannot_write(errno);
            }
            unlink(name.c_str());
            if (linkat(AT_FDCWD, link.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                m_temporary.hold(std::move(name));
            } else if (errno != EEXIST || tries == NAME_TRIES) {
                cannot_write(errno);
            }
        }
    }
    rename_into_place();
}

void ATOMIC_OUTPUT_FILE::rename_into_place()
{
    // No signal between the rename and the letting go removes the name,
    // which another may have taken by then.
    const INTERRUPT_CLEANUP::HOLD hold;
    if (std::rename(m_temporary.path().c_str(), m_path.c_str()) != 0) {
        cannot_write(errno);
    }
    m_temporary.let_go();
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
    // The kernel says so itself: a device other than the folder's would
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
    const FILE_DESCRIPTOR descriptor(
        ::open(m_path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (descriptor) {
        int flags = 0;
        const bool known = ioctl(descriptor.get(), FS_IOC_GETFLAGS, &flags) == 0;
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

} // namespace pe_kv_host
