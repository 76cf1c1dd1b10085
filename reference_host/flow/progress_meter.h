#pragma once

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <string>

namespace pe_kv_host {

// Shows how far a long run has got, on one line of a terminal that it
// rewrites. It stays silent for the first second, so a short run prints
// nothing, and entirely when disabled (standard error not a terminal).
class PROGRESS_METER
{
public:
    PROGRESS_METER(std::FILE* out, bool enabled);
    PROGRESS_METER(const PROGRESS_METER&) = delete;
    PROGRESS_METER& operator=(const PROGRESS_METER&) = delete;
    ~PROGRESS_METER();

    // Starts a phase of `total` steps; 0 when the total is not known.
    void phase(const char* name, std::size_t total);
    // One more step of the phase done. Cheap: the clock is read only now and
    // then.
    void step()
    {
        if (m_enabled && (++m_done & CHECK_MASK) == 0) {
            update();
        }
    }
    // Clears the line, if anything was shown.
    void finish();

private:
    static constexpr std::size_t CHECK_MASK = 1023;

    void update();

    std::FILE* m_out;
    bool m_enabled;
    bool m_shown = false;
    std::chrono::steady_clock::time_point m_start;
    std::chrono::steady_clock::time_point m_last_shown;
    std::string m_phase;
    std::size_t m_total = 0;
    std::size_t m_done = 0;
};

} // namespace pe_kv_host
