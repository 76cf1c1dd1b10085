#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace pe_kv_host {

// The `most` greatest of the values added, in `BEFORE`'s order (the
// first the greatest), in memory for no more than those: a heap whose top
// is the least kept, which a greater value replaces.
template <class VALUE, class BEFORE>
class TOP_LIST
{
public:
    explicit TOP_LIST(std::size_t most, BEFORE before = BEFORE()) : m_most(most), m_before(before)
    {}

    void add(VALUE value)
    {
        if (m_most == 0) {
            return;
        }
        if (m_values.size() < m_most) {
            m_values.push_back(std::move(value));
            std::push_heap(m_values.begin(), m_values.end(), m_before);
            return;
        }
        if (!m_before(value, m_values.front())) {
            return;
        }
        std::pop_heap(m_values.begin(), m_values.end(), m_before);
        m_values.back() = std::move(value);
        std::push_heap(m_values.begin(), m_values.end(), m_before);
    }

    // The values kept, the first the greatest; the list is empty after.
    std::vector<VALUE> release()
    {
        std::sort(m_values.begin(), m_values.end(), m_before);
        return std::move(m_values);
    }

private:
    std::size_t m_most;
    BEFORE m_before;
    std::vector<VALUE> m_values;
};

} // namespace pe_kv_host
