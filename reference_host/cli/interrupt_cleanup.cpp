#include "reference_host/cli/interrupt_cleanup.h"

#include <array>
#include <atomic>
#include <cstring>
#include <memory>

#include <unistd.h>

namespace pe_kv_host {

namespace {

constexpr std::array<int, 6> SIGNALS = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGXCPU, SIGXFSZ};

// The armed path, taken whole by whichever of the handler and disarm() gets
// it first: the other sees nothing to remove or to free.
std::atomic<char*> s_armed{nullptr};
static_assert(std::atomic<char*>::is_always_lock_free, "read by a signal handler");

extern "C" void remove_armed_file(int signal)
{
    if (char* const path = s_armed.exchange(nullptr)) {
        unlink(path);
    }
    // SA_RESETHAND has restored the default action; the signal, raised
    // again, ends the run once the handler returns.
    raise(signal);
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
        action.sa_flags = SA_RESETHAND;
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
}

INTERRUPT_CLEANUP::HOLD::~HOLD()
{
    pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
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
