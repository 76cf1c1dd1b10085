#pragma once

#include <string>

namespace pe_kv_host {

// The name of a file that is not in place yet: removed on every way out of
// its scope, and by INTERRUPT_CLEANUP's handler when a signal ends the run
// first. One at a time in a process, used from one thread at a time.
class TEMPORARY_NAME
{
public:
    TEMPORARY_NAME() = default;
    TEMPORARY_NAME(const TEMPORARY_NAME&) = delete;
    TEMPORARY_NAME& operator=(const TEMPORARY_NAME&) = delete;
    ~TEMPORARY_NAME() { remove(); }

    // Holds `path`, the name of a file just made, and has a signal remove it
    // from now on. Called with INTERRUPT_CLEANUP::HOLD alive, so that no
    // signal comes between the making and the arming; should the arming fail,
    // the destructor still removes the file.
    void hold(std::string path);
    // The file has gone to another name: nothing is left to remove.
    void let_go() noexcept;
    // Removes the file now, if one is held.
    void remove() noexcept;

    bool empty() const noexcept { return m_path.empty(); }
    const std::string& path() const noexcept { return m_path; }

private:
    std::string m_path;
};

} // namespace pe_kv_host
