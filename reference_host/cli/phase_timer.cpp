/*
 * Prints the wall time since the previous call, or since construction, then starts the next
 * interval.
 */
#include "reference_host/cli/phase_timer.h"

#include <cstdio>

#include <sys/resource.h>

#include "reference_host/flow/diagnostic.h"

namespace pe_kv_host {

void PHASE_TIMER::done(const char* name)
{
    if (!m_enabled) {
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in KiB, so 2048 prints as 2 MiB.
    print_diagnostic(stderr, "pe-kv-host: {:<8} {:9.3f} s, peak memory {} MiB\n", name,
                     std::chrono::duration<double>(now - m_last).count(), usage.ru_maxrss / 1024);
    m_last = now;
}

} // namespace pe_kv_host
