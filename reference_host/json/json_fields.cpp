/*
 * Turns the names of an object's members into indexes in a fixed list and tracks them as bits. The
 * constructor folds the required names into a mask; claim() then marks each member in a set that
 * the caller holds, and require() compares that set with the mask at the end. Since both are
 * const, one JSON_FIELDS can serve many objects, each with a set of its own that must start at 0.
 */
#include "reference_host/json/json_fields.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include <fmt/format.h>

#include "reference_host/text/nearest_name.h"
#include "reference_host/text/readable_text.h"

namespace pe_kv_host {

JSON_FIELDS::JSON_FIELDS(std::string expected, std::vector<std::string_view> names,
                         std::initializer_list<std::string_view> required, std::string in_what)
    : m_expected(std::move(expected)), m_names(std::move(names)), m_in_what(std::move(in_what))
{
    // SET has 32 bits, so a field at index 32 or more would have no bit to mark it.
    if (m_names.size() > MAX_FIELDS) {
        throw std::logic_error("an object type of more than 32 fields");
    }
    for (const std::string_view name : required) {
        const auto found = std::find(m_names.begin(), m_names.end(), name);
        if (found == m_names.end()) {
            throw std::logic_error("a required field that the object type does not have");
        }
        // With the names a, b, c, requiring a and c gives 1 | 4 = 5.
        m_required |= SET(1) << (found - m_names.begin());
    }
}

std::size_t JSON_FIELDS::claim(std::string_view key, SET& given, const JSON_PATH& member_path,
                               const JSON_PLACE& key_place) const
{
    const auto found = std::find(m_names.begin(), m_names.end(), key);
    if (found == m_names.end()) {
        fail_at(member_path, key_place,
                fmt::format("unknown field \"{}\"{}{}", readable_text(key),
                            m_in_what.empty() ? std::string() : " in " + m_in_what,
                            unknown_name_choices(key, m_names)));
    }
    const auto field = static_cast<std::size_t>(found - m_names.begin());
    if (has(given, field)) {
        fail_at(member_path, key_place,
                fmt::format("duplicate field \"{}\": each may be given once", readable_text(key)));
    }
    given |= SET(1) << field;
    return field;
}

void JSON_FIELDS::require(SET given, const JSON_PATH& object_path,
                          const JSON_PLACE& object_place) const
{
    // Goes by the order of m_names, so of several missing fields the one listed earliest is
    // reported.
    for (std::size_t field = 0; field < m_names.size(); ++field) {
        if (has(m_required, field) && !has(given, field)) {
            fail_at(object_path, object_place,
                    fmt::format("missing required field \"{}\"", m_names[field]));
        }
    }
}

} // namespace pe_kv_host
