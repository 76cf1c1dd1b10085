/*
 * Shares equal texts through a linear search of at most 16 remembered ones. A text pushed out
 * stays alive while a caller holds it, but meeting it again makes a second copy.
 */
#include "reference_host/flow/recent_texts.h"

#include <utility>

namespace pe_kv_host {

std::shared_ptr<const std::string> RECENT_TEXTS::operator()(std::string text)
{
    for (const std::shared_ptr<const std::string>& known : m_recent) {
        if (*known == text) {
            return known;
        }
    }
    auto shared = std::make_shared<const std::string>(std::move(text));
    if (m_recent.size() < RECENT) {
        m_recent.push_back(shared);
    } else {
        m_recent[m_next++ % RECENT] = shared;
    }
    return shared;
}

} // namespace pe_kv_host
