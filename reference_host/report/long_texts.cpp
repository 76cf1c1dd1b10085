/*
 * Appends long texts to one temporary file, opened for the first text that needs it, and reads
 * them back by offset. When the file cannot be opened or written, keep() holds the text in memory
 * instead; read() has no such way out and throws. Each text set aside shares ownership of this
 * object, which so outlives them all.
 */
#include "reference_host/report/long_texts.h"

#include <cerrno>
#include <string>
#include <system_error>

#include <unistd.h>

#include "reference_host/report/unnamed_file.h"

namespace pe_kv_host {

namespace {

constexpr const char* WHAT = "the long instance paths";

} // namespace

KEPT_TEXT LONG_TEXTS::keep(std::string_view text)
{
    if (text.size() <= m_held_limit || m_unavailable) {
        return KEPT_TEXT(std::string(text));
    }
    if (!m_file) {
        try {
            m_file = open_unnamed_file(WHAT);
        } catch (const std::system_error&) {
            // Later texts then go straight to memory without another try.
            m_unavailable = true;
            return KEPT_TEXT(std::string(text));
        }
    }
    const int descriptor = fileno(m_file.get());
    const std::uint64_t offset = m_end;
    for (std::size_t written = 0; written < text.size();) {
        const ssize_t count = pwrite(descriptor, text.data() + written, text.size() - written,
                                     static_cast<off_t>(offset + written));
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            // A full folder: what was written of this text is written over
            // by the next one.
            return KEPT_TEXT(std::string(text));
        }
        written += static_cast<std::size_t>(count);
    }
    m_end += text.size();
    // shared_from_this() needs a shared_ptr that already owns this object, or it throws
    // std::bad_weak_ptr.
    return KEPT_TEXT(shared_from_this(), offset, text.size());
}

void LONG_TEXTS::read(std::uint64_t offset, std::size_t length, char* into) const
{
    const int descriptor = fileno(m_file.get());
    for (std::size_t done = 0; done < length;) {
        const ssize_t count =
            pread(descriptor, into + done, length - done, static_cast<off_t>(offset + done));
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            // At the end of the file pread returns 0 and sets no errno, so a text cut short is
            // reported as EIO.
            throw std::system_error(count == 0 ? EIO : errno, std::generic_category(),
                                    std::string("cannot read back ") + WHAT +
                                        " set aside in a temporary file");
        }
        done += static_cast<std::size_t>(count);
    }
}

} // namespace pe_kv_host
