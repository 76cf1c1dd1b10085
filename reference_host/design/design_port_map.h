#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace pe_kv_host {

// The port attribute map hung below an element's node at [8741, kind]: its
// ports, each with the kinds of the attribute nodes below it. A well-formed
// port has exactly one attribute node, whose kind names the clock-frequency
// attribute of the port.
struct DESIGN_PORT_MAP
{
    // The kind of the node between the element's and the map's root.
    static constexpr std::int32_t NODE_KIND = 8741;

    struct PORT
    {
        std::int32_t m_kind;
        const std::int32_t* m_attributes;
        std::size_t m_attribute_count;
    };

    // The kind of the map's root node; none: the element's own kind.
    std::optional<std::int32_t> m_kind;
    std::size_t m_port_count = 0;
    // The ports one after the other, each as its kind, the number of its
    // attribute nodes and their kinds: one allocation for the whole map.
    std::vector<std::int32_t> m_cells;

    void add_port(std::int32_t kind, const std::vector<std::int32_t>& attributes);

    // Calls on_port(PORT) for each port, in order.
    template <class ON_PORT>
    void for_each_port(ON_PORT&& on_port) const
    {
        for (std::size_t at = 0; at < m_cells.size();) {
            const auto count = static_cast<std::size_t>(m_cells[at + 1]);
            on_port(PORT{m_cells[at], m_cells.data() + at + 2, count});
            at += 2 + count;
        }
    }
};

} // namespace pe_kv_host
