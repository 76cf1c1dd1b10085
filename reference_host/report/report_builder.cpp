#include "reference_host/report/report_builder.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <utility>

namespace pe_kv_host {

namespace {

// The power by which blocks and elements rank: after the scaling, a sum
// that is not a number lowest.
double rank_power(const POWER_TOTAL& power) noexcept
{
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
    const auto above = [](const ITEM& left, const ITEM& right) { return ranks_above(left, right); };
    if (kept.size() < capacity) {
        kept.push_back(std::move(candidate));
        std::push_heap(kept.begin(), kept.end(), above);
        return std::nullopt;
    }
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

} // namespace

REPORT_BUILDER::REPORT_BUILDER(std::size_t top)
    : m_top(top), m_listed(std::max(top, REPORT_MODEL::LISTED_ELEMENTS))
{}

void REPORT_BUILDER::begin_block(std::string instance, ELEMENT_CLASS element_class,
                                 std::size_t elements)
{
    close_block();
    BLOCK_RECORD& block = m_model.m_blocks.emplace_back();
    block.m_instance = std::move(instance);
    block.m_class = element_class;
    block.m_elements.reserve(elements);
    ++m_model.m_block_count;
    m_block_open = true;
}

POWER_TOTAL& REPORT_BUILDER::rail_total(std::int32_t rail)
{
    // A design has few rails.
    const auto found =
        std::find_if(m_rails.begin(), m_rails.end(),
                     [rail](const RAIL_TOTAL& total) { return total.m_rail == rail; });
    if (found != m_rails.end()) {
        return found->m_power;
    }
    return m_rails.emplace_back(RAIL_TOTAL{rail, {}}).m_power;
}

void REPORT_BUILDER::add(ELEMENT_RECORD record)
{
    if (m_model.m_blocks.empty()) {
        throw std::logic_error("an element record before its block");
    }
    BLOCK_RECORD& block = m_model.m_blocks.back();
    const auto element_class = static_cast<std::size_t>(block.m_class);
    POWER_TOTAL element_power;
    for (const POWER_RECORD& power : record.m_power) {
        rail_total(power.m_rail).add(power);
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
    offer_element(block, record, element_power);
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
    if (m_model.m_error_groups.size() == REPORT_MODEL::ERROR_GROUPS) {
        ++m_model.m_other_errors;
        return;
    }
    m_model.m_error_groups.push_back(ERROR_GROUP{error.m_operation, error.m_module, error.m_file,
                                                 error.m_line, error.m_message, 1, id});
}

void REPORT_BUILDER::offer_element(const BLOCK_RECORD& block, const ELEMENT_RECORD& record,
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
    keep(m_elements, m_listed, row_of(block, record));
}

void REPORT_BUILDER::close_block()
{
    if (!m_block_open) {
        return;
    }
    m_block_open = false;
    const BLOCK_RECORD& block = m_model.m_blocks.back();
    BLOCK_TOTAL total{
        m_model.m_block_count - 1, {}, block.m_class, block.m_elements.size(), block.m_power};
    keep_block(std::move(total), block.m_instance);
    if (m_sink) {
        m_sink(block);
        m_model.m_blocks.pop_back();
    }
}

void REPORT_BUILDER::keep_block(BLOCK_TOTAL total, const std::string& instance)
{
    std::optional<BLOCK_TOTAL> dropped;
    // Only a block that is kept needs its name.
    if (m_blocks.size() == m_top && (m_top == 0 || !ranks_above(total, m_blocks.front()))) {
        dropped = std::move(total);
    } else {
        total.m_instance = instance;
        dropped = keep(m_blocks, m_top, std::move(total));
    }
    if (dropped) {
        OTHER_BLOCKS& others = m_model.m_other_blocks;
        ++others.m_blocks;
        others.m_elements += dropped->m_elements;
        others.m_power.add(dropped->m_power);
    }
}

REPORT_MODEL REPORT_BUILDER::finish()
{
    close_block();
    std::sort(m_rails.begin(), m_rails.end(), [](const RAIL_TOTAL& left, const RAIL_TOTAL& right) {
        return left.m_rail < right.m_rail;
    });
    m_model.m_rail_totals = std::move(m_rails);
    m_model.m_highest_blocks = highest_first(std::move(m_blocks));
    m_model.m_highest_elements = highest_first(std::move(m_elements));
    m_rails.clear();
    m_blocks.clear();
    m_elements.clear();
    return std::move(m_model);
}

REPORT_MODEL report_run(const ENGINE_FLOW& flow, const DESIGN& design, std::string design_file,
                        std::size_t top)
{
    REPORT_BUILDER builder(top);
    builder.set_heading(
        REPORT_HEADING{std::move(design_file), design.m_description, design.m_units});
    const DESIGN_BLOCK* current = nullptr;
    flow.run(design, [&](const DESIGN_BLOCK& block, ELEMENT_RECORD record) {
        if (&block != current) {
            builder.begin_block(block.m_instance, block.m_class, block.element_count());
            current = &block;
        }
        builder.add(std::move(record));
    });
    return builder.finish();
}

} // namespace pe_kv_host
