/*
 * Makes a kind's text when it is first asked for, and its JSON form from that text; the references
 * returned outlast later insertions, as unordered_map does not move its elements.
 */
#include "reference_host/report/kind_texts.h"

#include "reference_host/flow/kind_name.h"
#include "reference_host/report/json_writer.h"

namespace pe_kv_host {

const std::string& KIND_TEXTS::operator()(std::int32_t kind)
{
    auto found = m_texts.find(kind);
    if (found == m_texts.end()) {
        found = m_texts.emplace(kind, kind_name(kind)).first;
    }
    return found->second;
}

std::string KIND_TEXTS::with_number(std::int32_t kind)
{
    const std::string& text = (*this)(kind);
    // A text with a parenthesis is taken to show its number already.
    return text.find('(') == std::string::npos ? text + " (" + std::to_string(kind) + ")" : text;
}

const std::string& KIND_TEXTS::json(std::int32_t kind)
{
    auto found = m_json.find(kind);
    if (found == m_json.end()) {
        found = m_json.emplace(kind, json_string((*this)(kind))).first;
    }
    return found->second;
}

} // namespace pe_kv_host
