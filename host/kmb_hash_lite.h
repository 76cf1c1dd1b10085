#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "host/host_probe.h"
#include "host/host_request.h"

// The engine's light hash map: an unordered map with the small interface that
// the engine's code uses. Iteration order is unspecified. find() is a host
// call (HOST_CALL::KMB_HASH_LITE_FIND), so a test can see whether an element
// looked a key up. Like the standard map it wraps, a map may be read on
// several threads at once while none changes it.
template <class KEY, class VALUE, class HASH = std::hash<KEY>>
class KMB_HASH_LITE
{
    using MAP = std::unordered_map<KEY, VALUE, HASH>;

public:
    using key_type = KEY;
    using mapped_type = VALUE;
    using value_type = typename MAP::value_type;
    using size_type = typename MAP::size_type;
    using iterator = typename MAP::iterator;
    using const_iterator = typename MAP::const_iterator;

    KMB_HASH_LITE() = default;
    KMB_HASH_LITE(std::initializer_list<value_type> entries) : m_map(entries) {}

    iterator find(const KEY& key)
    {
        HOST_PROBE::enter(HOST_CALL::KMB_HASH_LITE_FIND);
        const iterator found = m_map.find(key);
        trace(key, found != m_map.end());
        return found;
    }
    const_iterator find(const KEY& key) const
    {
        HOST_PROBE::enter(HOST_CALL::KMB_HASH_LITE_FIND);
        const const_iterator found = m_map.find(key);
        trace(key, found != m_map.end());
        return found;
    }

    iterator begin() noexcept { return m_map.begin(); }
    iterator end() noexcept { return m_map.end(); }
    const_iterator begin() const noexcept { return m_map.begin(); }
    const_iterator end() const noexcept { return m_map.end(); }

    size_type size() const noexcept { return m_map.size(); }
    bool empty() const noexcept { return m_map.empty(); }
    bool contains(const KEY& key) const { return m_map.count(key) != 0; }

    // The value under `key`, made value-initialised when missing.
    VALUE& operator[](const KEY& key) { return m_map[key]; }
    // Sets `key` to `value`, replacing a value that is there.
    void set(const KEY& key, VALUE value) { m_map.insert_or_assign(key, std::move(value)); }
    size_type erase(const KEY& key) { return m_map.erase(key); }
    void clear() noexcept { m_map.clear(); }
    void reserve(size_type count) { m_map.reserve(count); }

    bool operator==(const KMB_HASH_LITE& other) const { return m_map == other.m_map; }
    bool operator!=(const KMB_HASH_LITE& other) const { return m_map != other.m_map; }

private:
    // Says which map was asked for which key, for a trace of the thread.
    void trace(const KEY& key, bool found) const noexcept
    {
        if (HOST_REQUEST* const request = HOST_PROBE::request()) {
            request->m_map = this;
            request->m_found = found;
            if constexpr (std::is_integral_v<KEY> || std::is_enum_v<KEY>) {
                request->m_key = static_cast<std::int64_t>(key);
            }
        }
    }

    MAP m_map;
};
