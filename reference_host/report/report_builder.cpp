#include "reference_host/report/report_builder.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace pe_kv_host {

namespace {

void add_power(POWER_TOTAL& total, const POWER_RECORD& power) noexcept
{
    if (power.m_state != POWER_STATE::SCALED) {
        ++total.m_left_out;
        return;
    }
    total.m_before += power.m_before;
    total.m_after += power.m_after;
    ++total.m_elements;
}

} // namespace

void REPORT_BUILDER::begin_block(std::string instance, ELEMENT_CLASS element_class,
                                 std::size_t elements)
{
    BLOCK_RECORD& block = m_model.m_blocks.emplace_back();
    block.m_instance = std::move(instance);
    block.m_class = element_class;
    block.m_elements.reserve(elements);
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
    for (const POWER_RECORD& power : record.m_power) {
        add_power(rail_total(power.m_rail), power);
        add_power(block.m_power, power);
        add_power(m_model.m_class_totals[element_class], power);
        add_power(m_model.m_total, power);
    }
    ++m_model.m_counts[element_class][static_cast<std::size_t>(record.m_status)];
    ++m_model.m_element_count;
    block.m_elements.push_back(std::move(record));
}

REPORT_MODEL REPORT_BUILDER::finish()
{
    std::sort(m_rails.begin(), m_rails.end(), [](const RAIL_TOTAL& left, const RAIL_TOTAL& right) {
        return left.m_rail < right.m_rail;
    });
    m_model.m_rail_totals = std::move(m_rails);
    m_rails.clear();
    return std::move(m_model);
}

REPORT_MODEL report_run(const ENGINE_FLOW& flow, const DESIGN& design)
{
    REPORT_BUILDER builder;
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
