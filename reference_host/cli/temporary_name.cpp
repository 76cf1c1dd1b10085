#include "reference_host/cli/temporary_name.h"

#include <utility>

#include <unistd.h>

#include "reference_host/cli/interrupt_cleanup.h"

namespace pe_kv_host {

void TEMPORARY_NAME::hold(std::string path)
{
    remove();
    // A move allocates nothing: the name is held before anything can fail.
    m_path = std::move(path);
    INTERRUPT_CLEANUP::arm(m_path);
}

void TEMPORARY_NAME::let_go() noexcept
{
    if (!m_path.empty()) {
        const INTERRUPT_CLEANUP::HOLD hold;
        m_path.clear();
        INTERRUPT_CLEANUP::disarm();
    }
}

void TEMPORARY_NAME::remove() noexcept
{
    if (!m_path.empty()) {
        const INTERRUPT_CLEANUP::HOLD hold;
        unlink(m_path.c_str());
        m_path.clear();
        INTERRUPT_CLEANUP::disarm();
    }
}

} // namespace pe_kv_host
