#pragma once

#include <string>

#include <signal.h>

namespace pe_kv_host {

// Removes a named temporary file when a signal ends the run (every signal
// whose default action ends a process, but for the program's own faults and
// SIGPIPE): the handler only unlinks the file and raises the signal again
// with its default action, so the run still ends as the signal would have
// ended it. A signal that the run was started with ignored stays ignored.
class INTERRUPT_CLEANUP
{
public:
    // Holds those signals back while it lives, on every thread, so that none
    // comes between making a temporary name and arming its removal, or
    // between renaming the file away and disarming.
    class HOLD
    {
    public:
        HOLD() noexcept;
        HOLD(const HOLD&) = delete;
        HOLD& operator=(const HOLD&) = delete;
        ~HOLD();

    private:
        sigset_t m_previous;
    };

private:
    // TEMPORARY_NAME holds the one path that a signal removes.
    friend class TEMPORARY_NAME;

    // From now on a signal removes `path`, until disarm(). One path at a
    // time, armed and disarmed from one thread at a time; the handler may
    // run on any thread.
    static void arm(const std::string& path);
    static void disarm() noexcept;
};

} // namespace pe_kv_host
