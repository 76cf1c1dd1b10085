// The report of a run, computed once: what every format shows, laid out by
// each format's writer and computed by none.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "reference_host/design/element_class.h"
#include "reference_host/flow/element_record.h"

namespace pe_kv_host {

// A sum of rail powers, before and after the VID-max scaling.
struct POWER_TOTAL
{
    double m_before = 0.0;
    double m_after = 0.0;
    // The powers summed: each one given whose scaling completed.
    std::size_t m_elements = 0;
    // The powers given whose scaling did not complete, which the sums leave
    // out (an element that failed, or was skipped, first).
    std::size_t m_left_out = 0;
};

struct RAIL_TOTAL
{
    std::int32_t m_rail = 0;
    POWER_TOTAL m_power;
};

struct BLOCK_RECORD
{
    std::string m_instance;
    ELEMENT_CLASS m_class = ELEMENT_CLASS::VOSKA3;
    // Its elements, in order: held by the block, so that a model grows in
    // pieces as the memory of a run's elements comes free.
    std::vector<ELEMENT_RECORD> m_elements;
    // Over all its elements and rails.
    POWER_TOTAL m_power;
};

class REPORT_MODEL
{
public:
    // The blocks in the design's order, each with its elements.
    const std::vector<BLOCK_RECORD>& blocks() const noexcept { return m_blocks; }

    // The totals per rail, by rail kind.
    const std::vector<RAIL_TOTAL>& rail_totals() const noexcept { return m_rail_totals; }
    // Over all rails: of each class, and of the whole design.
    const POWER_TOTAL& class_total(ELEMENT_CLASS element_class) const noexcept
    {
        return m_class_totals[static_cast<std::size_t>(element_class)];
    }
    const POWER_TOTAL& total() const noexcept { return m_total; }

    // How many elements there are of a class with a status.
    std::size_t count(ELEMENT_CLASS element_class, ELEMENT_STATUS status) const noexcept
    {
        return m_counts[static_cast<std::size_t>(element_class)][static_cast<std::size_t>(status)];
    }
    std::size_t count(ELEMENT_STATUS status) const noexcept;
    std::size_t element_count() const noexcept { return m_element_count; }
    std::size_t internal_errors() const noexcept { return count(ELEMENT_STATUS::INTERNAL_ERROR); }

private:
    friend class REPORT_BUILDER;

    std::vector<BLOCK_RECORD> m_blocks;
    std::size_t m_element_count = 0;
    std::vector<RAIL_TOTAL> m_rail_totals;
    std::array<POWER_TOTAL, ELEMENT_CLASS_COUNT> m_class_totals{};
    POWER_TOTAL m_total;
    std::array<std::array<std::size_t, ELEMENT_STATUS_COUNT>, ELEMENT_CLASS_COUNT> m_counts{};
};

} // namespace pe_kv_host
