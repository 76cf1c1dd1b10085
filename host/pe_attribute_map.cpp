#include "host/pe_attribute_map.h"

#include <functional>
#include <limits>
#include <stdexcept>
#include <utility>

static_assert(sizeof(PE_ATTRIBUTE_MAP) ==
                  2 * sizeof(std::vector<std::pair<std::string, std::string>>),
              "the attributes take the room of the two lists that PE_BASE was laid out with");

namespace {

// Up to this many attributes a search from the start is faster than hashing
// the key, and costs no index.
constexpr std::size_t SCANNED = 8;
constexpr std::size_t FIRST_INDEX_SLOTS = 4 * SCANNED;

// Fibonacci hashing: the top bits of the product spread keys that differ
// only in their low bits, such as consecutive kinds, over the whole index.
std::size_t slot_of(std::uint64_t hash, std::size_t slots) noexcept
{
    constexpr std::uint64_t GOLDEN = 0x9E3779B97F4A7C15ULL;
    return static_cast<std::size_t>((hash * GOLDEN) >> (64 - __builtin_ctzll(slots)));
}

// The part of the hash that a slot keeps, so that a search looks at an
// attribute only when their hashes agree. Of a kind it is the kind itself.
std::uint32_t hash_part(std::uint64_t hash) noexcept
{
    return static_cast<std::uint32_t>(hash);
}

} // namespace

PE_ATTRIBUTE_MAP::KEY PE_ATTRIBUTE_MAP::key_of(const ATTRIBUTE& attribute) noexcept
{
    return KEY{attribute.m_by_name, attribute.m_kind, attribute.m_name};
}

std::uint64_t PE_ATTRIBUTE_MAP::hash_of(const KEY& key) noexcept
{
    return key.m_by_name ? std::hash<std::string_view>()(key.m_name)
                         : static_cast<std::uint32_t>(key.m_kind);
}

const std::string* PE_ATTRIBUTE_MAP::find_indexed(const KEY& key) const noexcept
{
    const std::size_t position = position_of(key);
    return position != NOT_FOUND ? &m_attributes[position].m_value : nullptr;
}

void PE_ATTRIBUTE_MAP::set(GRX_MICRO_TNODES_ENUM kind, std::string value)
{
    set(KEY{false, kind, std::string_view()}, std::move(value));
}

void PE_ATTRIBUTE_MAP::set(std::string_view name, std::string value)
{
    set(KEY{true, GRX_MICRO_TNODES_ENUM(0), name}, std::move(value));
}

std::size_t PE_ATTRIBUTE_MAP::position_of(const KEY& key) const noexcept
{
    const auto matches = [&key](const ATTRIBUTE& attribute) {
        return key.m_by_name ? attribute.m_by_name && attribute.m_name == key.m_name
                             : !attribute.m_by_name && attribute.m_kind == key.m_kind;
    };
    if (m_index.empty()) {
        for (std::size_t position = 0; position < m_attributes.size(); ++position) {
            if (matches(m_attributes[position])) {
                return position;
            }
        }
        return NOT_FOUND;
    }
    const std::uint64_t hash = hash_of(key);
    const std::uint32_t tag = hash_part(hash);
    const std::size_t mask = m_index.size() - 1;
    for (std::size_t slot = slot_of(hash, m_index.size());; slot = (slot + 1) & mask) {
        const SLOT& entry = m_index[slot];
        if (entry.m_entry == 0) {
            return NOT_FOUND;
        }
        if (entry.m_hash == tag && matches(m_attributes[entry.m_entry - 1])) {
            return entry.m_entry - 1;
        }
    }
}

void PE_ATTRIBUTE_MAP::set(const KEY& key, std::string value)
{
    const std::size_t found = position_of(key);
    if (found != NOT_FOUND) {
        m_attributes[found].m_value = std::move(value);
        return;
    }
    // The index grows first and the array second, each all or nothing, so
    // that a failure leaves the attributes as they were.
    make_room();
    const std::size_t position = m_attributes.size();
    m_attributes.push_back(
        ATTRIBUTE{key.m_by_name, key.m_kind, std::string(key.m_name), std::move(value)});
    if (!m_index.empty()) {
        enter(key, static_cast<std::uint32_t>(position));
    }
}

void PE_ATTRIBUTE_MAP::make_room()
{
    const std::size_t count = m_attributes.size() + 1;
    if (count > std::numeric_limits<std::uint32_t>::max() - 1) {
        throw std::length_error("PE_ATTRIBUTE_MAP: too many attributes");
    }
    if (count <= SCANNED || count <= m_index.size() / 2) {
        return;
    }
    const std::size_t slots = m_index.empty() ? FIRST_INDEX_SLOTS : 2 * m_index.size();
    std::vector<SLOT> index(slots, SLOT{0, 0});
    index.swap(m_index);
    for (std::size_t position = 0; position < m_attributes.size(); ++position) {
        enter(key_of(m_attributes[position]), static_cast<std::uint32_t>(position));
    }
}

void PE_ATTRIBUTE_MAP::enter(const KEY& key, std::uint32_t position) noexcept
{
    const std::size_t mask = m_index.size() - 1;
    const std::uint64_t hash = hash_of(key);
    std::size_t slot = slot_of(hash, m_index.size());
    while (m_index[slot].m_entry != 0) {
        slot = (slot + 1) & mask;
    }
    m_index[slot] = SLOT{position + 1, hash_part(hash)};
}
