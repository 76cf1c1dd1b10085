#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "reference_host/json/json_path.h"
#include "reference_host/json/json_text.h"

namespace pe_kv_host {

// The fields that an object of one type may have, by name, and those that
// it must have: a reader names them once, and the JSON layer finds unknown,
// repeated and missing fields by these names.
class JSON_FIELDS
{
public:
    // Which fields an object gave: bit i for the field at index i.
    using SET = std::uint32_t;
    static constexpr std::size_t MAX_FIELDS = 32;

    // `expected`: the object as a message names it ("a block, an object");
    // `names`: every field, in the order that messages list them;
    // `required`: those that must be given; `in_what`, when not empty, is
    // named by a message about an unknown field ("the top-level element").
    JSON_FIELDS(std::string expected, std::vector<std::string_view> names,
                std::initializer_list<std::string_view> required = {}, std::string in_what = {});

    const std::string& expected() const noexcept { return m_expected; }

    // The index of the field `key`, marked in `given`. A field that is not
    // here, or is given twice, fails at `key_place` with `member_path`.
    std::size_t claim(std::string_view key, SET& given, const JSON_PATH& member_path,
                      const JSON_PLACE& key_place) const;
    // Fails at the object on the first required field that `given` lacks.
    void require(SET given, const JSON_PATH& object_path, const JSON_PLACE& object_place) const;

    static bool has(SET set, std::size_t field) noexcept { return (set >> field & 1U) != 0; }

private:
    std::string m_expected;
    std::vector<std::string_view> m_names;
    SET m_required = 0;
    std::string m_in_what;
};

// A field's name beside the enumerator that a reader's switch takes for it.
// JSON_FIELDS hands back a field's place in its list of names, so a reader
// keeps these rows in a std::array as long as its enum, checked by
// in_field_order() in a static_assert: a row out of place, missing or
// repeated then does not compile, where a bare list of names would route
// the field to another's case.
template <class FIELD>
struct NAMED_FIELD
{
    FIELD m_field;
    std::string_view m_name;
};

template <class FIELD, std::size_t N>
constexpr bool in_field_order(const std::array<NAMED_FIELD<FIELD>, N>& rows) noexcept
{
    for (std::size_t at = 0; at < N; ++at) {
        if (static_cast<std::size_t>(rows[at].m_field) != at || rows[at].m_name.empty()) {
            return false;
        }
    }
    return true;
}

template <class FIELD, std::size_t N>
std::vector<std::string_view> field_names(const std::array<NAMED_FIELD<FIELD>, N>& rows)
{
    std::vector<std::string_view> names;
    names.reserve(N);
    for (const NAMED_FIELD<FIELD>& row : rows) {
        names.push_back(row.m_name);
    }
    return names;
}

} // namespace pe_kv_host
