#pragma once

#include <cstdio>
#include <memory>

namespace pe_kv_host {

using OWNED_FILE = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// An open file descriptor that is closed on every way out of its scope, so
// that no failure between open() and fdopen() leaks it.
class FILE_DESCRIPTOR
{
public:
    FILE_DESCRIPTOR() noexcept = default;
    // Takes `descriptor`; a negative one holds nothing.
    explicit FILE_DESCRIPTOR(int descriptor) noexcept : m_descriptor(descriptor) {}
    FILE_DESCRIPTOR(FILE_DESCRIPTOR&& other) noexcept : m_descriptor(other.release()) {}
    FILE_DESCRIPTOR& operator=(FILE_DESCRIPTOR&& other) noexcept
    {
        reset(other.release());
        return *this;
    }
    FILE_DESCRIPTOR(const FILE_DESCRIPTOR&) = delete;
    FILE_DESCRIPTOR& operator=(const FILE_DESCRIPTOR&) = delete;
    ~FILE_DESCRIPTOR() { reset(); }

    int get() const noexcept { return m_descriptor; }
    explicit operator bool() const noexcept { return m_descriptor >= 0; }

    // Gives the descriptor up without closing it.
    int release() noexcept
    {
        const int descriptor = m_descriptor;
        m_descriptor = -1;
        return descriptor;
    }
    void reset(int descriptor = -1) noexcept;

    // A stream over the descriptor, which then owns it. On failure the
    // stream is null, errno says why, and the descriptor is still held here.
    OWNED_FILE open_stream(const char* mode) noexcept;

private:
    int m_descriptor = -1;
};

} // namespace pe_kv_host
