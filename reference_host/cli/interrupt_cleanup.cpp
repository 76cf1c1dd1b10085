#include "reference_host/cli/interrupt_cleanup.h"

#include <array>
#include <atomic>
#include <cstring>
#include <memory>

#include <unistd.h>

namespace pe_kv_host {

namespace {

// Every signal whose default action ends the run, but for the faults of the
// program itself (SIGSEGV and its kin) and SIGPIPE, which the run ignores.
constexpr std::array<int, 14> SIGNALS = {SIGHUP,    SIGINT,  SIGQUIT, SIGTERM,  SIGXCPU,
                                         SIGXFSZ,   SIGALRM, SIGUSR1, SIGUSR2,  SIGPROF,
                                         SIGVTALRM, SIGPOLL, SIGPWR,  SIGSTKFLT};

// The armed path, taken whole by whichever of the handler and disarm() gets
// it first: the other sees nothing to remove or to free.
std::atomic<char*> s_armed{nullptr};
static_assert(std::atomic<char*>::is_always_lock_free, "read by a signal handler");
// The signal that came while a HOLD lived (on another thread, where the
// HOLD's mask does not reach), delivered once the last HOLD ends.
std::atomic<int> s_pending{0};
std::atomic<int> s_holds{0};
// Set by the first signal that ends the run: the others wait for it.
std::atomic_flag s_ending = ATOMIC_FLAG_INIT;
static_assert(std::atomic<int>::is_always_lock_free, "read by a signal handler");

// Removes the file and ends the run by the signal's default action. A
// second signal, on this thread or another, while the first removes the
// file, waits for it instead of ending the run with the file left behind.
void end_by(int signal) noexcept
{
    if (s_ending.test_and_set()) {
        while (true) {
            pause();
        }
    }
    if (char* const path = s_armed.exchange(nullptr)) {
        unlink(path);
    }
    struct sigaction action
    {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
}

extern "C" void remove_armed_file(int signal)
{
    s_pending.store(signal);
    if (s_holds.load() > 0) {
        return;
    }
    end_by(signal);
}

void install_handlers() noexcept
{
    static bool s_installed = false;
    if (s_installed) {
        return;
    }
    s_installed = true;
    for (const int signal : SIGNALS) {
        struct sigaction previous
        {};
        if (sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) {
            continue;
        }
        struct sigaction action
        {};
        action.sa_handler = &remove_armed_file;
        sigemptyset(&action.sa_mask);
        for (const int other : SIGNALS) {
            sigaddset(&action.sa_mask, other);
        }
        // The handler stays for a second signal (no SA_RESETHAND), which
        // must not end the run before the first has removed the file.
        action.sa_flags = 0;
        sigaction(signal, &action, nullptr);
    }
}

} // namespace

INTERRUPT_CLEANUP::HOLD::HOLD() noexcept
{
    sigset_t held;
    sigemptyset(&held);
    for (const int signal : SIGNALS) {
        sigaddset(&held, signal);
    }
    pthread_sigmask(SIG_BLOCK, &held, &m_previous);
    s_holds.fetch_add(1);
}

INTERRUPT_CLEANUP::HOLD::~HOLD()
{
    s_holds.fetch_sub(1);
    pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
    if (s_holds.load() == 0) {
        if (const int signal = s_pending.exchange(0)) {
            end_by(signal);
        }
    }
}

void INTERRUPT_CLEANUP::arm(const std::string& path)
{
    install_handlers();
    std::unique_ptr<char[]> copy = std::make_unique<char[]>(path.size() + 1);
    std::memcpy(copy.get(), path.c_str(), path.size() + 1);
    const std::unique_ptr<char[]> previous(s_armed.exchange(copy.release()));
}

void INTERRUPT_CLEANUP::disarm() noexcept
{
    // Freed here unless the handler took it: the run is then ending.
    const std::unique_ptr<char[]> armed(s_armed.exchange(nullptr));
}

} // namespace pe_kv_host
