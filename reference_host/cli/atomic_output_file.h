#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include <sys/stat.h>

#include "reference_host/cli/report_destination.h"
#include "reference_host/cli/temporary_name.h"
#include "reference_host/report/file_descriptor.h"

namespace pe_kv_host {

// A file that appears at its path complete or not at all: REPORT_DESTINATION's
// way of writing a regular file, which only it uses. It is made when
// constructed, before the design is read, so that a folder that cannot take
// it is found at once: as a file without a name in that folder where the
// file system allows it (O_TMPFILE; nothing is left of it on any way out,
// SIGKILL included), else, from open() on, as a hidden temporary file beside
// the path that every way out removes, the signals of INTERRUPT_CLEANUP
// included (TEMPORARY_NAME). commit() puts it in place: linked at the path when nothing was
// there, or renamed over the file that it replaces, whose mode and owner it
// takes as far as the user may give them (the set-user and set-group bits
// only with the owner and group they belong to). Failures throw
// std::system_error.
class ATOMIC_OUTPUT_FILE
{
public:
    using TEMPORARY = REPORT_DESTINATION::TEMPORARY;

    // `replaced` is the status of the regular file at `path`, or null when
    // nothing is there. `shown` names the file in messages (the path the
    // user gave, where `path` is the one its links lead to); `path` when
    // empty. `temporary` says how it is kept out of sight until
    // commit(). A file that cannot be replaced (immutable, append-only, on a
    // read-only mount, or another user's in a sticky folder) fails here.
    ATOMIC_OUTPUT_FILE(std::string path, const struct stat* replaced, TEMPORARY temporary,
                       std::string shown = {});
    ATOMIC_OUTPUT_FILE(const ATOMIC_OUTPUT_FILE&) = delete;
    ATOMIC_OUTPUT_FILE& operator=(const ATOMIC_OUTPUT_FILE&) = delete;
    ~ATOMIC_OUTPUT_FILE() = default;

    // The stream to write the file with; once, before commit().
    std::FILE* open();
    // Flushes the data to the disk and puts the file in place.
    void commit();

    // Whether the file has no name until commit().
    bool is_unnamed() const noexcept { return m_unnamed; }

private:
    void copy_replaced_attributes(int descriptor) const;
    // A new file of a unique hidden name beside the path; its name goes
    // to `name`.
    FILE_DESCRIPTOR make_temporary(std::string& name) const;
    void link_into_place();
    void rename_into_place();
    [[noreturn]] void cannot_replace(int error, const char* why) const;
    [[noreturn]] void cannot_create(int error) const;
    [[noreturn]] void cannot_write(int error) const;

    void check_replaceable() const;

    std::string m_path;
    std::string m_shown;
    std::string m_folder;
    // The start of every temporary name, short enough for the folder's
    // longest name.
    std::string m_prefix;
    std::optional<struct stat> m_replaced;
    bool m_unnamed = false;
    FILE_DESCRIPTOR m_descriptor;
    OWNED_FILE m_stream{nullptr, &std::fclose};
    // The hidden temporary file, while it has that name; removed first on
    // the way out, before its descriptor is closed.
    TEMPORARY_NAME m_temporary;
};

} // namespace pe_kv_host
