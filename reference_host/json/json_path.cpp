/*
 * Spells a path as a JSON pointer, recursing to the root first so that the steps are appended from
 * the outermost inwards.
 */
#include "reference_host/json/json_path.h"

namespace pe_kv_host {

std::string JSON_PATH::pointer() const
{
    std::string text;
    append_to(text);
    return text;
}

void JSON_PATH::append_to(std::string& pointer) const
{
    if (m_parent == nullptr) {
        return;
    }
    m_parent->append_to(pointer);
    pointer += '/';
    if (m_is_index) {
        pointer += std::to_string(m_index);
        return;
    }
    // Escapes in one pass, so that no escape is escaped again: the name "a/b~c" becomes "a~1b~0c".
    for (const char c : m_name) {
        if (c == '~') {
            pointer += "~0";
        } else if (c == '/') {
            pointer += "~1";
        } else {
            pointer += c;
        }
    }
}

} // namespace pe_kv_host
