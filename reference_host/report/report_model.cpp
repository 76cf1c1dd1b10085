#include "reference_host/report/report_model.h"

namespace pe_kv_host {

std::size_t REPORT_MODEL::count(ELEMENT_STATUS status) const noexcept
{
    std::size_t count = 0;
    for (const auto& by_status : m_counts) {
        count += by_status[static_cast<std::size_t>(status)];
    }
    return count;
}

} // namespace pe_kv_host
