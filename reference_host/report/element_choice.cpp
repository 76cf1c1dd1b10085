/*
 * Sorts elements by two questions: whether the reader asked for them, and whether they need
 * attention.
 */
#include "reference_host/report/element_choice.h"

#include "reference_host/report/report_model.h"

namespace pe_kv_host {

ELEMENT_CHOICE::ELEMENT_CHOICE(const REPORT_OPTIONS& options)
    : m_every(options.m_detail), m_selection(options.m_instances)
{}

bool ELEMENT_CHOICE::asked(const std::string& block, const std::string& path) const
{
    // An empty selection asks for nothing, so without it only the detail option lists an element
    // here.
    return m_every || (!m_selection.empty() && m_selection.matches(block, path));
}

std::optional<CHUNK_TEXT::SHOWS> ELEMENT_CHOICE::listing(const BLOCK_RESULT& block,
                                                         const ELEMENT_RECORD& element) const
{
    const bool needs_attention = flagged(element);
    // Being asked for comes first, so such an element is never merely FLAGGED, which falls under
    // the limit.
    if (asked(block.m_instance,
              element.m_instance_path ? *element.m_instance_path : block.m_instance)) {
        return needs_attention ? CHUNK_TEXT::SHOWS::LISTED_FLAGGED : CHUNK_TEXT::SHOWS::LISTED;
    }
    if (needs_attention) {
        return CHUNK_TEXT::SHOWS::FLAGGED;
    }
    return std::nullopt;
}

} // namespace pe_kv_host
