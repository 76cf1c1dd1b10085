/*
 * Turns a stream of element records into a report model, keeping its sums as the records arrive.
 * begin_block() closes the block before it and opens the next; add() spreads one element's power
 * over its rails, block, class, hierarchy levels and patterns; finish() closes the last block,
 * sorts what was gathered and hands the model out. The highest blocks and elements sit in bounded
 * heaps, so ranking needs no list of them all. report_run() drives this from a flow, starting a
 * block whenever the record's block changes.
 */
#include "reference_host/report/report_builder.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <utility>

#include "reference_host/report/instance_selection.h"

namespace pe_kv_host {

namespace {

// The power by which blocks and elements rank: after the scaling, a sum
// that is not a number lowest.
double rank_power(const POWER_TOTAL& power) noexcept
{
    // A NaN compares false with everything, which would break the strict ordering that the heaps
    // and sorts rely on; as minus infinity it ties with others of its kind and the caller's second
    // key decides.
    return std::isnan(power.m_after) ? -HUGE_VAL : power.m_after;
}

bool ranks_above(const BLOCK_TOTAL& left, const BLOCK_TOTAL& right) noexcept
{
    const double left_power = rank_power(left.m_power);
    const double right_power = rank_power(right.m_power);
    return left_power != right_power ? left_power > right_power : left.m_order < right.m_order;
}

bool ranks_above(const ELEMENT_ROW& left, const ELEMENT_ROW& right) noexcept
{
    const double left_power = rank_power(left.m_power);
    const double right_power = rank_power(right.m_power);
    return left_power != right_power ? left_power > right_power : left.m_id < right.m_id;
}

// Keeps `candidate` in the heap `kept` of at most `capacity` if it ranks
// above the lowest kept, and returns what no longer has a place.
template <class ITEM>
std::optional<ITEM> keep(std::vector<ITEM>& kept, std::size_t capacity, ITEM candidate)
{
    // With "ranks above" in the place of "less than", the standard heap functions keep the
    // lowest-ranked item at the front, the one to compare against and replace.
    const auto above = [](const ITEM& left, const ITEM& right) { return ranks_above(left, right); };
    if (kept.size() < capacity) {
        kept.push_back(std::move(candidate));
        std::push_heap(kept.begin(), kept.end(), above);
        return std::nullopt;
    }
    // The capacity is tested first because front() needs a heap that isn't empty. With room for
    // two and powers 5 and 3 kept, a 4 beats the front, 3, and the 3 is returned; a 2 would be
    // returned itself.
    if (capacity == 0 || !ranks_above(candidate, kept.front())) {
        return candidate;
    }
    std::pop_heap(kept.begin(), kept.end(), above);
    std::swap(kept.back(), candidate);
    std::push_heap(kept.begin(), kept.end(), above);
    return candidate;
}

template <class ITEM>
std::vector<ITEM> highest_first(std::vector<ITEM> kept)
{
    std::sort(kept.begin(), kept.end(),
              [](const ITEM& left, const ITEM& right) { return ranks_above(left, right); });
    return kept;
}

// The nodes in tree order: each followed by its children, the highest
// first, and of two of the same power the one of the lower path.
std::vector<HIERARCHY_NODE> tree_order(std::vector<HIERARCHY_NODE> nodes)
{
    std::vector<std::vector<std::size_t>> children(nodes.size());
    std::vector<std::size_t> roots;
    for (std::size_t node = 0; node < nodes.size(); ++node) {
        const std::size_t parent = nodes[node].m_parent;
        (parent == HIERARCHY_NODE::NO_PARENT ? roots : children[parent]).push_back(node);
    }
    const auto above = [&nodes](std::size_t left, std::size_t right) {
        const double left_power = rank_power(nodes[left].m_power);
        const double right_power = rank_power(nodes[right].m_power);
        return left_power != right_power ? left_power > right_power
                                         : nodes[left].m_path.compare(nodes[right].m_path) < 0;
    };
    std::vector<HIERARCHY_NODE> ordered;
    ordered.reserve(nodes.size());
    // Depth first, without recursion: a path may have many levels.
    std::vector<std::pair<std::size_t, std::size_t>> stack;
    std::sort(roots.begin(), roots.end(), above);
    // Pushed in reverse so that the highest root is on top of the stack and comes out first, with
    // its whole subtree before the next root.
    for (auto root = roots.rbegin(); root != roots.rend(); ++root) {
        stack.emplace_back(*root, HIERARCHY_NODE::NO_PARENT);
    }
    while (!stack.empty()) {
        const auto [node, parent] = stack.back();
        stack.pop_back();
        const std::size_t place = ordered.size();
        ordered.push_back(std::move(nodes[node]));
        // The parent on the stack is its place in `ordered`, since the old index means nothing
        // after the reordering; a node is placed before its children are pushed, so its place is
        // known by then.
        ordered.back().m_parent = parent;
        std::vector<std::size_t>& below = children[node];
        std::sort(below.begin(), below.end(), above);
        for (auto child = below.rbegin(); child != below.rend(); ++child) {
            stack.emplace_back(*child, place);
        }
    }
    return ordered;
}

} // namespace

REPORT_BUILDER::REPORT_BUILDER(std::size_t top)
    : m_top(top), m_listed(std::max(top, REPORT_MODEL::LISTED_ELEMENTS)),
      m_depth(REPORT_OPTIONS::DEFAULT_DEPTH)
{}

REPORT_BUILDER::REPORT_BUILDER(const REPORT_OPTIONS& options)
    : REPORT_BUILDER(options, std::max(options.m_top, REPORT_MODEL::LISTED_ELEMENTS))
{}

REPORT_BUILDER::REPORT_BUILDER(const REPORT_OPTIONS& options, std::size_t listed)
    : m_top(options.m_top), m_listed(listed), m_depth(options.m_depth),
      m_patterns(options.m_instances)
{
    // One total per pattern, in the same order, since selections_of() returns positions that index
    // both lists.
    for (const std::string& pattern : m_patterns) {
        m_model.m_selection_totals.push_back(SELECTION_TOTAL{pattern, 0, 0, {}});
    }
}

std::size_t REPORT_BUILDER::level_of(std::string_view path, std::size_t depth, std::size_t parent)
{
    const std::size_t hash = std::hash<std::string_view>()(path);
    const auto [first, last] = m_node_at.equal_range(hash);
    for (auto candidate = first; candidate != last; ++candidate) {
        if (m_nodes[candidate->second].m_path.equals(path)) {
            return candidate->second;
        }
    }
    const std::size_t node = m_nodes.size();
    m_nodes.push_back(HIERARCHY_NODE{m_long_texts->keep(path), depth, parent, 0, 0, {}});
    m_node_at.emplace(hash, node);
    return node;
}

const std::vector<std::size_t>& REPORT_BUILDER::nodes_of(const std::string& path)
{
    // m_last_path starts out empty, so an empty path would match it before its node was made; the
    // second test sends it through the loop.
    if (path == m_last_path && !m_last_nodes.empty()) {
        return m_last_nodes;
    }
    m_last_path = path;
    m_last_nodes.clear();
    std::size_t parent = HIERARCHY_NODE::NO_PARENT;
    std::size_t from = 0;
    for (std::size_t depth = 1; depth <= m_depth; ++depth) {
        const std::size_t end = path.find('/', from);
        // Path a/b/c at depth 2 gives the nodes for a and a/b, the first the parent of the second.
        // At the last level of a path `end` is npos and the substring is the whole path.
        parent = level_of(std::string_view(path).substr(0, end), depth, parent);
        m_last_nodes.push_back(parent);
        if (end == std::string::npos) {
            break;
        }
        from = end + 1;
    }
    return m_last_nodes;
}

const std::vector<std::size_t>& REPORT_BUILDER::selections_of(const std::string& block,
                                                              const std::string& path)
{
    if (block == m_last_selected_block && path == m_last_selected_path) {
        return m_last_selections;
    }
    m_last_selected_block = block;
    m_last_selected_path = path;
    m_last_selections.clear();
    for (std::size_t pattern = 0; pattern < m_patterns.size(); ++pattern) {
        if (INSTANCE_SELECTION({m_patterns[pattern]}).matches(block, path)) {
            m_last_selections.push_back(pattern);
        }
    }
    return m_last_selections;
}

void REPORT_BUILDER::add_to_levels(const std::string& block, const std::string& path,
                                   const POWER_TOTAL& power, bool internal_error)
{
    if (m_depth != 0) {
        // Each level on the path takes the whole power, so a node's sum includes everything below
        // it, also elements deeper than m_depth.
        for (const std::size_t node : nodes_of(path)) {
            HIERARCHY_NODE& level = m_nodes[node];
            ++level.m_elements;
            level.m_internal_errors += internal_error ? 1 : 0;
            level.m_power.add(power);
        }
    }
    if (m_patterns.empty()) {
        return;
    }
    const std::vector<std::size_t>& selections = selections_of(block, path);
    for (const std::size_t pattern : selections) {
        SELECTION_TOTAL& total = m_model.m_selection_totals[pattern];
        ++total.m_elements;
        total.m_internal_errors += internal_error ? 1 : 0;
        total.m_power.add(power);
    }
    // Counted once however many patterns match: an element that two patterns select adds one to
    // each of their totals but one here, so the pattern totals may sum to more.
    if (!selections.empty()) {
        SELECTION_TOTAL& total = m_model.m_selected_total;
        ++total.m_elements;
        total.m_internal_errors += internal_error ? 1 : 0;
        total.m_power.add(power);
    }
}

void REPORT_BUILDER::begin_block(std::string instance, ELEMENT_CLASS element_class,
                                 std::size_t elements)
{
    // Must come before the new block is added and the instance reset, because closing reads both
    // for the block that is ending.
    close_block();
    REPORT_BLOCK& block = m_model.m_blocks.emplace_back();
    block.m_instance = std::move(instance);
    block.m_class = element_class;
    block.m_elements.reserve(elements);
    m_block_instance.reset();
    ++m_model.m_block_count;
    m_block_open = true;
}

RAIL_TOTAL& REPORT_BUILDER::rail_total(std::int32_t rail)
{
    // A rail not seen before gets the position that the push_back below fills. The returned
    // reference holds until the next call, which may grow the vector.
    const auto [at, added] = m_rail_at.try_emplace(rail, m_rails.size());
    if (added) {
        m_rails.push_back(RAIL_TOTAL{rail, {}, {}});
    }
    return m_rails[at->second];
}

void REPORT_BUILDER::add(ELEMENT_RECORD record)
{
    if (m_model.m_blocks.empty()) {
        throw std::logic_error("an element record before its block");
    }
    REPORT_BLOCK& block = m_model.m_blocks.back();
    const auto element_class = static_cast<std::size_t>(block.m_class);
    POWER_TOTAL element_power;
    for (const POWER_RECORD& power : record.m_power) {
        RAIL_TOTAL& rail = rail_total(power.m_rail);
        rail.m_power.add(power);
        rail.m_voltages.add(power);
        element_power.add(power);
    }
    block.m_power.add(element_power);
    m_model.m_class_totals[element_class].add(element_power);
    m_model.m_total.add(element_power);
    ++m_model.m_counts[element_class][static_cast<std::size_t>(record.m_status)];
    ++m_model.m_element_count;
    if (record.m_internal_error) {
        count_error(*record.m_internal_error, record.m_id);
    }
    add_to_levels(block.m_instance,
                  record.m_instance_path ? *record.m_instance_path : block.m_instance,
                  element_power, record.m_status == ELEMENT_STATUS::INTERNAL_ERROR);
    keep_element(block, record, element_power);
    // Moved last, after everything above has read the record.
    block.m_elements.push_back(std::move(record));
}

void REPORT_BUILDER::count_error(const INTERNAL_ERROR_RECORD& error, int id)
{
    for (ERROR_GROUP& group : m_model.m_error_groups) {
        if (group.m_line == error.m_line && group.m_operation == error.m_operation &&
            group.m_file == error.m_file && group.m_message == error.m_message &&
            group.m_module == error.m_module) {
            ++group.m_count;
            return;
        }
    }
    // Once the groups are full, a new kind of error is only counted in m_other_errors, while
    // further errors of the known kinds still go to their groups. A group keeps the id of the
    // first element that had it.
    if (m_model.m_error_groups.size() == REPORT_MODEL::ERROR_GROUPS) {
        ++m_model.m_other_errors;
        return;
    }
    m_model.m_error_groups.push_back(ERROR_GROUP{error.m_operation, error.m_module, error.m_file,
                                                 error.m_line, error.m_message, 1, id});
}

void REPORT_BUILDER::keep_element(const REPORT_BLOCK& block, const ELEMENT_RECORD& record,
                                  const POWER_TOTAL& power)
{
    ELEMENT_ROW rank;
    rank.m_id = record.m_id;
    rank.m_power = power;
    // Most elements rank below the lowest kept: their texts are not copied.
    if (m_elements.size() == m_listed &&
        (m_listed == 0 || !ranks_above(rank, m_elements.front()))) {
        return;
    }
    keep(m_elements, m_listed,
         row_of(block, record, block_instance(),
                record.m_instance_path ? m_long_texts->keep(*record.m_instance_path)
                                       : block_instance()));
}

const KEPT_TEXT& REPORT_BUILDER::block_instance()
{
    if (!m_block_instance) {
        // Kept on first need, so a block that enters no list costs no text. begin_block() resets
        // it for the next.
        m_block_instance = m_long_texts->keep(m_model.m_blocks.back().m_instance);
    }
    return *m_block_instance;
}

void REPORT_BUILDER::close_block()
{
    if (!m_block_open) {
        return;
    }
    m_block_open = false;
    const REPORT_BLOCK& block = m_model.m_blocks.back();
    BLOCK_TOTAL total{
        m_model.m_block_count - 1, {}, block.m_class, block.m_elements.size(), block.m_power};
    // Goes before the sink and pop_back(): keep_block() may read the instance from the last block,
    // and `block` refers into the vector.
    keep_block(std::move(total));
    if (m_sink) {
        m_sink(block);
        m_model.m_blocks.pop_back();
    }
}

void REPORT_BUILDER::keep_block(BLOCK_TOTAL total)
{
    std::optional<BLOCK_TOTAL> dropped;
    // Only a block that is kept needs its name.
    if (m_blocks.size() == m_top && (m_top == 0 || !ranks_above(total, m_blocks.front()))) {
        dropped = std::move(total);
    } else {
        total.m_instance = block_instance();
        dropped = keep(m_blocks, m_top, std::move(total));
    }
    // Either the new block or the one it pushed out ends up here, so the listed and the other
    // blocks together cover the run. With a top of 2 and powers 5, 3 and 4, the 3 is listed at
    // first and moves here when the 4 arrives.
    if (dropped) {
        OTHER_BLOCKS& others = m_model.m_other_blocks;
        ++others.m_blocks;
        others.m_elements += dropped->m_elements;
        others.m_power.add(dropped->m_power);
    }
}

REPORT_MODEL REPORT_BUILDER::finish()
{
    // The last block has no begin_block() after it to close it.
    close_block();
    // Sorted only now: m_rail_at holds positions in the order first met, which a sort during the
    // run would make wrong.
    std::sort(m_rails.begin(), m_rails.end(), [](const RAIL_TOTAL& left, const RAIL_TOTAL& right) {
        return left.m_rail < right.m_rail;
    });
    m_model.m_rail_totals = std::move(m_rails);
    m_model.m_highest_blocks = highest_first(std::move(m_blocks));
    m_model.m_highest_elements = highest_first(std::move(m_elements));
    m_model.m_hierarchy = tree_order(std::move(m_nodes));
    m_model.m_hierarchy_depth = m_depth;
    m_nodes.clear();
    m_node_at.clear();
    m_last_nodes.clear();
    m_rails.clear();
    m_blocks.clear();
    m_elements.clear();
    // A member is not moved on return by itself; without std::move the whole model would be
    // copied.
    return std::move(m_model);
}

REPORT_MODEL report_run(const ENGINE_FLOW& flow, const DESIGN& design, std::string design_file,
                        std::size_t top)
{
    REPORT_OPTIONS options;
    options.m_top = top;
    return report_run(flow, design, std::move(design_file), options);
}

REPORT_MODEL report_run(const ENGINE_FLOW& flow, const DESIGN& design, std::string design_file,
                        const REPORT_OPTIONS& options)
{
    REPORT_BUILDER builder(options);
    builder.set_heading(
        REPORT_HEADING{std::move(design_file), design.m_description, design.m_units, WHAT_IF(),
                       design.m_rail_names});
    const DESIGN_BLOCK* current = nullptr;
    flow.run(design, [&](const DESIGN_BLOCK& block, ELEMENT_RECORD record) {
        // Compares addresses, not names, so the flow must hand over a block's records together:
        // returning to an earlier block would begin it a second time. A block with no records is
        // never begun.
        if (&block != current) {
            builder.begin_block(block.m_instance, block.m_class, block.element_count());
            current = &block;
        }
        builder.add(std::move(record));
    });
    return builder.finish();
}

} // namespace pe_kv_host
