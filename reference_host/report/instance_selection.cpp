#include "reference_host/report/instance_selection.h"

#include <fnmatch.h>

namespace pe_kv_host {

bool INSTANCE_SELECTION::matches(const std::string& block, const std::string& path) const noexcept
{
    for (const std::string& pattern : m_patterns) {
        if (fnmatch(pattern.c_str(), path.c_str(), 0) == 0 ||
            fnmatch(pattern.c_str(), block.c_str(), 0) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace pe_kv_host
