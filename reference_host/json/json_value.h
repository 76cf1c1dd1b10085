#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

#include <simdjson.h>

#include "reference_host/json/json_fields.h"
#include "reference_host/json/json_path.h"
#include "reference_host/json/json_text.h"

namespace pe_kv_host {

// A member's name and where it is written.
struct JSON_KEY
{
    std::string_view m_name;
    JSON_PLACE m_place;
};

// A value of a JSON text being read, with its JSON pointer and location.
// Each value is read once, front to back, as the streaming parser requires:
// a typed read or one walk. Whatever is not what the reader expects throws
// JSON_ERROR: "expected X, found Y" at the value, or malformed JSON at the
// offending byte. Texts and keys stay valid as long as the document.
class JSON_VALUE
{
public:
    JSON_VALUE() = default;
    JSON_VALUE(simdjson::ondemand::value value, const JSON_PATH& path, const JSON_TEXT& text)
    noexcept : m_value(value), m_path(&path), m_text(&text), m_at(value.raw_json_token().data())
    {}

    // The value of an array member that JSON_OBJECT_STREAM reads element by
    // element: good for what it is, never for a walk of its own.
    static JSON_VALUE streamed(JSON_VALUE value) noexcept
    {
        value.m_streamed = true;
        return value;
    }

    const JSON_PATH& path() const noexcept { return *m_path; }
    JSON_PLACE place() const noexcept { return JSON_PLACE(*m_text, m_at); }

    // An integer from -2^31 to 2^31 - 1.
    std::int32_t int32();
    // A number that a double holds: a number beyond its range, above or
    // below, is refused rather than read as infinity or 0.
    double number();
    // A number that a float holds, in the same way, rounded once.
    float float32();
    bool boolean();
    std::string_view string();
    // Whether the value is null; a value that is not stays good for a read.
    bool is_null() noexcept
    {
        bool null = false;
        return m_value.is_null().get(null) == simdjson::SUCCESS && null;
    }

    // Calls on_element(JSON_VALUE) for each element of the array, in order.
    template <class ON_ELEMENT>
    void elements(std::string_view expected, ON_ELEMENT&& on_element);
    // Calls on_member(const JSON_KEY&, JSON_VALUE) for each member of the
    // object, in order.
    template <class ON_MEMBER>
    void members(std::string_view expected, ON_MEMBER&& on_member);
    // Calls on_field(field index, JSON_VALUE) for each member of an object
    // of `fields`, and returns which it gave; unknown, repeated and missing
    // fields fail.
    template <class ON_FIELD>
    JSON_FIELDS::SET fields(const JSON_FIELDS& fields, ON_FIELD&& on_field);
    // Calls on_entry(key, JSON_VALUE) for each member of an object whose keys
    // are 32-bit kinds in decimal ("7" and "07" are one kind) and unique.
    template <class ON_ENTRY>
    void kind_map(std::string_view expected, ON_ENTRY&& on_entry);
    // The same for an object whose keys are unique names.
    template <class ON_ENTRY>
    void name_map(std::string_view expected, ON_ENTRY&& on_entry);

    // Whether the value is an object; false also when that cannot be told,
    // for a read of it to fail as it should.
    bool is_object() noexcept;
    // The bytes of an object, passed over without reading its members, for
    // them to be read from a text of their own; none when the object cannot
    // be passed over, for a read of it in place to fail as it should.
    std::optional<std::string_view> object_text() noexcept;

    // What the value is, for the "found" of a message: "an object", "an
    // array", "a string", or the literal or number as written.
    std::string found();
    // Fails at the value with `problem`.
    [[noreturn]] void fail(std::string problem) const;
    // Fails at the value: "expected EXPECTED, found ...".
    [[noreturn]] void fail_expected(std::string_view expected);

private:
    template <class KEY>
    class KEY_SET;

    [[noreturn]] static void fail_streamed();
    [[noreturn]] void fail_int32();
    double checked_number(bool parsed, double number);
    [[noreturn]] void fail_read(simdjson::ondemand::json_type type, std::string_view expected);
    [[noreturn]] void fail_after_element();
    [[noreturn]] void fail_in_object();
    [[noreturn]] void fail_key(const JSON_KEY& key, std::string_view expected) const;
    [[noreturn]] void fail_duplicate_key(const JSON_KEY& key, const JSON_PATH& path) const;
    std::int32_t kind_key(const JSON_KEY& key) const;
    std::string_view token() noexcept;

    simdjson::ondemand::value m_value;
    const JSON_PATH* m_path = nullptr;
    const JSON_TEXT* m_text = nullptr;
    const char* m_at = nullptr;
    bool m_streamed = false;
};

// The keys of a map seen so far: a look along the few keys of a usual map,
// a hash set once a map grows large.
template <class KEY>
class JSON_VALUE::KEY_SET
{
public:
    // Whether `key` is new; it is then kept.
    bool insert(KEY key)
    {
        if (m_count < m_first.size()) {
            for (std::size_t at = 0; at < m_count; ++at) {
                if (m_first[at] == key) {
                    return false;
                }
            }
            m_first[m_count++] = key;
            return true;
        }
        if (m_rest.empty()) {
            m_rest.insert(m_first.begin(), m_first.end());
        }
        return m_rest.insert(key).second;
    }

private:
    std::array<KEY, 16> m_first{};
    std::size_t m_count = 0;
    std::unordered_set<KEY> m_rest;
};

inline std::int32_t JSON_VALUE::int32()
{
    // Most values are what they should be: they are read at once, and only
    // a refused one is looked at closely.
    std::int64_t number = 0;
    if (m_value.get_int64().get(number) == simdjson::SUCCESS &&
        number >= std::numeric_limits<std::int32_t>::min() &&
        number <= std::numeric_limits<std::int32_t>::max()) {
        return static_cast<std::int32_t>(number);
    }
    fail_int32();
}

inline double JSON_VALUE::number()
{
    double number = 0.0;
    const bool parsed = m_value.get_double().get(number) == simdjson::SUCCESS;
    // A zero may be a number too small for a double.
    return parsed && number != 0.0 ? number : checked_number(parsed, number);
}

inline bool JSON_VALUE::boolean()
{
    bool flag = false;
    if (m_value.get_bool().get(flag) != simdjson::SUCCESS) {
        fail_read(simdjson::ondemand::json_type::boolean, "true or false");
    }
    return flag;
}

inline std::string_view JSON_VALUE::string()
{
    std::string_view text;
    if (m_value.get_string().get(text) != simdjson::SUCCESS) {
        fail_read(simdjson::ondemand::json_type::string, "a string");
    }
    return text;
}

template <class ON_ELEMENT>
void JSON_VALUE::elements(std::string_view expected, ON_ELEMENT&& on_element)
{
    if (m_streamed) {
        fail_streamed();
    }
    simdjson::ondemand::array array;
    if (m_value.get_array().get(array) != simdjson::SUCCESS) {
        fail_read(simdjson::ondemand::json_type::array, expected);
    }
    std::size_t index = 0;
    for (auto element_result : array) {
        simdjson::ondemand::value element;
        if (std::move(element_result).get(element) != simdjson::SUCCESS) {
            fail_after_element();
        }
        const JSON_PATH element_path = m_path->index(index++);
        on_element(JSON_VALUE(element, element_path, *m_text));
    }
}

template <class ON_MEMBER>
void JSON_VALUE::members(std::string_view expected, ON_MEMBER&& on_member)
{
    simdjson::ondemand::object object;
    if (m_value.get_object().get(object) != simdjson::SUCCESS) {
        fail_read(simdjson::ondemand::json_type::object, expected);
    }
    for (auto field_result : object) {
        simdjson::ondemand::field field;
        if (std::move(field_result).get(field) != simdjson::SUCCESS) {
            fail_in_object();
        }
        const char* const key_at = field.key().raw() - 1;
        std::string_view name;
        if (field.unescaped_key().get(name) != simdjson::SUCCESS) {
            m_text->fail_expected(key_at, "a member name with valid escapes");
        }
        const JSON_PATH member_path = m_path->key(name);
        on_member(JSON_KEY{name, JSON_PLACE(*m_text, key_at)},
                  JSON_VALUE(field.value(), member_path, *m_text));
    }
}

template <class ON_FIELD>
JSON_FIELDS::SET JSON_VALUE::fields(const JSON_FIELDS& fields, ON_FIELD&& on_field)
{
    JSON_FIELDS::SET given = 0;
    members(fields.expected(), [&](const JSON_KEY& key, JSON_VALUE value) {
        on_field(fields.claim(key.m_name, given, value.path(), key.m_place), value);
    });
    fields.require(given, *m_path, place());
    return given;
}

template <class ON_ENTRY>
void JSON_VALUE::kind_map(std::string_view expected, ON_ENTRY&& on_entry)
{
    KEY_SET<std::int32_t> kinds;
    members(expected, [&](const JSON_KEY& key, JSON_VALUE value) {
        const std::int32_t kind = kind_key(key);
        if (!kinds.insert(kind)) {
            fail_duplicate_key(key, value.path());
        }
        on_entry(kind, value);
    });
}

template <class ON_ENTRY>
void JSON_VALUE::name_map(std::string_view expected, ON_ENTRY&& on_entry)
{
    KEY_SET<std::string_view> names;
    members(expected, [&](const JSON_KEY& key, JSON_VALUE value) {
        if (!names.insert(key.m_name)) {
            fail_duplicate_key(key, value.path());
        }
        on_entry(key.m_name, value);
    });
}

} // namespace pe_kv_host
