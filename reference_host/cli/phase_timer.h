#pragma once

#include <chrono>

namespace pe_kv_host {

// The time of each phase of a run and the peak memory after it, on standard
// error, for measuring the host on large designs.
class PHASE_TIMER
{
public:
    explicit PHASE_TIMER(bool enabled) : m_enabled(enabled) {}

    // The phase `name` ends now.
    void done(const char* name);

private:
    bool m_enabled;
    std::chrono::steady_clock::time_point m_last = std::chrono::steady_clock::now();
};

} // namespace pe_kv_host
