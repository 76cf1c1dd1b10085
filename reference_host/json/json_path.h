#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pe_kv_host {

// The way from the root of a JSON text to a value, one step each: a member's
// name or an element's index. The steps live on the stack of whoever reads
// the values, so following the way costs nothing until a failure needs its
// JSON pointer.
class JSON_PATH
{
public:
    // The root.
    JSON_PATH() = default;

    // The member `name` of the object here; `name` must outlive the step.
    JSON_PATH key(std::string_view name) const noexcept { return JSON_PATH(this, name, 0, false); }
    // The element `index` of the array here.
    JSON_PATH index(std::size_t index) const noexcept { return JSON_PATH(this, {}, index, true); }

    // The JSON pointer (RFC 6901): "" for the root, "/blocks/0/kind".
    std::string pointer() const;

private:
    JSON_PATH(const JSON_PATH* parent, std::string_view name, std::size_t index, bool is_index)
    noexcept : m_parent(parent), m_name(name), m_index(index), m_is_index(is_index)
    {}

    void append_to(std::string& pointer) const;

    const JSON_PATH* m_parent = nullptr;
    std::string_view m_name;
    std::size_t m_index = 0;
    bool m_is_index = false;
};

} // namespace pe_kv_host
