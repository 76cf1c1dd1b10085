#include "reference_host/report/report_model.h"

namespace pe_kv_host {

const char* status_text(ELEMENT_STATUS status) noexcept
{
    switch (status) {
    case ELEMENT_STATUS::OK:
        return "ok";
    case ELEMENT_STATUS::INTERNAL_ERROR:
        return "internal error";
    case ELEMENT_STATUS::SKIPPED:
        return "skipped";
    }
    return "?";
}

bool flagged(const ELEMENT_RECORD& element) noexcept
{
    if (element.m_status == ELEMENT_STATUS::INTERNAL_ERROR) {
        return true;
    }
    for (const POWER_RECORD& power : element.m_power) {
        if (power.m_state == POWER_STATE::OVERFLOW) {
            return true;
        }
    }
    return false;
}

const char* program_version() noexcept
{
    return PE_KV_VERSION;
}

std::size_t REPORT_MODEL::count(ELEMENT_STATUS status) const noexcept
{
    std::size_t count = 0;
    for (const auto& by_status : m_counts) {
        count += by_status[static_cast<std::size_t>(status)];
    }
    return count;
}

std::size_t REPORT_MODEL::count(ELEMENT_CLASS element_class) const noexcept
{
    std::size_t count = 0;
    for (const std::size_t by_status : m_counts[static_cast<std::size_t>(element_class)]) {
        count += by_status;
    }
    return count;
}

} // namespace pe_kv_host
