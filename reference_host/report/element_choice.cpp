#include "reference_host/report/element_choice.h"

namespace pe_kv_host {

ELEMENT_CHOICE::ELEMENT_CHOICE(const REPORT_OPTIONS& options)
    : m_every(options.m_detail), m_selection(options.m_instances)
{}

bool ELEMENT_CHOICE::asked(const std::string& block, const std::string& path) const noexcept
{
    return m_every || (!m_selection.empty() && m_selection.matches(block, path));
}

ELEMENT_CHOICE::REASON ELEMENT_CHOICE::choose(const BLOCK_RECORD& block,
                                              const ELEMENT_RECORD& element)
{
    const bool needs_attention = flagged(element);
    m_flagged += needs_attention ? 1 : 0;
    if (asked(block.m_instance,
              element.m_instance_path ? *element.m_instance_path : block.m_instance)) {
        ++m_asked;
        return REASON::ASKED;
    }
    if (!needs_attention) {
        return REASON::NOT_LISTED;
    }
    if (m_flagged_listed.size() < FLAGGED_LIMIT) {
        m_flagged_listed.insert(element.m_id);
        return REASON::FLAGGED;
    }
    ++m_flagged_passed;
    return REASON::NOT_LISTED;
}

} // namespace pe_kv_host
