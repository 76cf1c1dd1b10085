#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/grx_micro_tnodes_enum.h"

// The attributes of one element: a set by kind and a set by name, apart from
// each other, in the order in which they were first set. Setting or reading
// one costs the same however many the element has.
//
// The attributes are a plain array, searched from the start while there are
// few of them, which is what nearly every element has; past that an index of
// open addressing finds them. No container of the standard library or of
// Boost 1.74 does both in the room this one has: PE_BASE keeps the layout
// that the element classes were built with, and this takes the place of the
// two lists that held the attributes before. Reading changes nothing, so
// elements on several threads may read one parent's attributes at once.
class PE_ATTRIBUTE_MAP
{
public:
    // One attribute: by kind (m_by_name false, m_name empty) or by name
    // (m_kind 0).
    struct ATTRIBUTE
    {
        bool m_by_name;
        GRX_MICRO_TNODES_ENUM m_kind;
        std::string m_name;
        std::string m_value;
    };

    // The value of the attribute, or null when the element has none. The
    // elements read attributes in their innermost loops, mostly from a
    // block's few: the search of those is inline and hashes nothing.
    const std::string* find(GRX_MICRO_TNODES_ENUM kind) const noexcept
    {
        if (!m_index.empty()) {
            return find_indexed(KEY{false, kind, std::string_view()});
        }
        for (const ATTRIBUTE& attribute : m_attributes) {
            if (attribute.m_kind == kind && !attribute.m_by_name) {
                return &attribute.m_value;
            }
        }
        return nullptr;
    }
    const std::string* find(std::string_view name) const noexcept
    {
        if (!m_index.empty()) {
            return find_indexed(KEY{true, GRX_MICRO_TNODES_ENUM(0), name});
        }
        for (const ATTRIBUTE& attribute : m_attributes) {
            if (attribute.m_by_name && attribute.m_name == name) {
                return &attribute.m_value;
            }
        }
        return nullptr;
    }
    // Sets the attribute, replacing a value that it has; a replaced attribute
    // keeps its place in the order.
    void set(GRX_MICRO_TNODES_ENUM kind, std::string value);
    void set(std::string_view name, std::string value);

    // Both sets, each attribute where it was first set.
    const std::vector<ATTRIBUTE>& attributes() const noexcept { return m_attributes; }

private:
    // One attribute to find: its set, and its kind or name.
    struct KEY
    {
        bool m_by_name;
        GRX_MICRO_TNODES_ENUM m_kind;
        std::string_view m_name;
    };
    static KEY key_of(const ATTRIBUTE& attribute) noexcept;
    static std::uint64_t hash_of(const KEY& key) noexcept;

    static constexpr std::size_t NOT_FOUND = SIZE_MAX;

    // The attribute's position in m_attributes, or NOT_FOUND.
    std::size_t position_of(const KEY& key) const noexcept;
    const std::string* find_indexed(const KEY& key) const noexcept;
    void set(const KEY& key, std::string value);
    // Makes the index hold one more attribute than there are.
    void make_room();
    // Enters the attribute at `position` in the index, which has room for it.
    void enter(const KEY& key, std::uint32_t position) noexcept;

    // One slot of the index: an attribute's position plus 1, or 0 for a free
    // slot, and part of the attribute's hash, so that a search compares only
    // the keys of likely matches.
    struct SLOT
    {
        std::uint32_t m_entry;
        std::uint32_t m_hash;
    };

    std::vector<ATTRIBUTE> m_attributes;
    // Empty while the attributes are few. Else a power of two of slots, at
    // most half of them used.
    std::vector<SLOT> m_index;
};
