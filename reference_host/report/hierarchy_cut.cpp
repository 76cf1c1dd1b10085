/*
 * Flattens a forest of nodes into lines, parents before their children, showing at most `top`
 * siblings under each parent and summing up the others in one line.
 */
#include "reference_host/report/hierarchy_cut.h"

namespace pe_kv_host {

std::vector<HIERARCHY_ENTRY> cut_hierarchy(const std::vector<HIERARCHY_NODE>& nodes,
                                           std::size_t top)
{
    std::vector<std::vector<std::size_t>> children(nodes.size());
    std::vector<std::size_t> roots;
    for (std::size_t node = 0; node < nodes.size(); ++node) {
        // A parent is an index into `nodes`, so it must be below their number; siblings keep their
        // order there.
        const std::size_t parent = nodes[node].m_parent;
        (parent == HIERARCHY_NODE::NO_PARENT ? roots : children[parent]).push_back(node);
    }
    std::vector<HIERARCHY_ENTRY> entries;
    // Depth first, without recursion: a level's children follow it, then
    // the line of the rest.
    struct PENDING
    {
        const std::vector<std::size_t>* m_siblings;
        std::size_t m_next;
        std::size_t m_level;
        KEPT_TEXT m_parent;
    };
    // The stack points into `roots` and `children`, which no longer change from here on.
    std::vector<PENDING> stack{{&roots, 0, 1, KEPT_TEXT()}};
    while (!stack.empty()) {
        PENDING& pending = stack.back();
        const std::vector<std::size_t>& siblings = *pending.m_siblings;
        // With `top` 0 no node is shown, and a single line sums up all the roots.
        if (pending.m_next < siblings.size() && pending.m_next < top) {
            const std::size_t place = siblings[pending.m_next++];
            const HIERARCHY_NODE& node = nodes[place];
            // The entry points into `nodes`, which must outlive the result.
            entries.push_back(HIERARCHY_ENTRY{pending.m_level, &node, pending.m_parent, 0,
                                              node.m_elements, node.m_internal_errors,
                                              node.m_power});
            if (!children[place].empty()) {
                // Copied before the push, which may move `pending`.
                const std::size_t level = pending.m_level + 1;
                stack.push_back({&children[place], 0, level, node.m_path});
            }
            continue;
        }
        if (pending.m_next < siblings.size()) {
            // A null node marks the line of the rest: of five siblings with `top` 2, two are shown
            // and this one counts 3.
            HIERARCHY_ENTRY rest{pending.m_level,
                                 nullptr,
                                 pending.m_parent,
                                 siblings.size() - pending.m_next,
                                 0,
                                 0,
                                 {}};
            // Adds the siblings' own figures; the nodes below them are not visited.
            for (std::size_t other = pending.m_next; other < siblings.size(); ++other) {
                const HIERARCHY_NODE& node = nodes[siblings[other]];
                rest.m_elements += node.m_elements;
                rest.m_internal_errors += node.m_internal_errors;
                rest.m_power.add(node.m_power);
            }
            entries.push_back(std::move(rest));
        }
        stack.pop_back();
    }
    return entries;
}

} // namespace pe_kv_host
