/*
 * Rewrites one terminal line in place: phase() resets the count, and step() calls update() once
 * per 1024 steps. The one-second silence runs from construction, not from each phase.
 */
#include "reference_host/flow/progress_meter.h"

#include "reference_host/flow/diagnostic.h"

namespace pe_kv_host {

PROGRESS_METER::PROGRESS_METER(std::FILE* out, bool enabled)
    : m_out(out), m_enabled(enabled), m_start(std::chrono::steady_clock::now())
{}

PROGRESS_METER::~PROGRESS_METER()
{
    finish();
}

void PROGRESS_METER::phase(const char* name, std::size_t total)
{
    m_phase = name;
    m_total = total;
    m_done = 0;
    if (m_enabled) {
        update();
    }
}

void PROGRESS_METER::update()
{
    const auto now = std::chrono::steady_clock::now();
    // Redraws are at least 100 ms apart; finish() clears m_shown, which lifts that limit for the
    // next draw.
    if (now - m_start < std::chrono::seconds(1) ||
        (m_shown && now - m_last_shown < std::chrono::milliseconds(100))) {
        return;
    }
    if (m_total == 0) {
        print_diagnostic(m_out, "\r\033[K{}: {}", m_phase, m_done);
    } else {
        // 1024 steps of 4096 show as 25%.
        print_diagnostic(m_out, "\r\033[K{}: {}/{} ({:.0f}%)", m_phase, m_done, m_total,
                         100.0 * double(m_done) / double(m_total));
    }
    m_shown = true;
    m_last_shown = now;
}

void PROGRESS_METER::finish()
{
    if (m_shown) {
        write_diagnostic(m_out, "\r\033[K");
        m_shown = false;
    }
}

} // namespace pe_kv_host
