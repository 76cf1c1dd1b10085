// The report of a run, computed once: what every format shows, written by
// each format's writer and computed by none.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "reference_host/design/design_units.h"
#include "reference_host/design/element_class.h"
#include "reference_host/design/voltage_what_if.h"
#include "reference_host/flow/block_result.h"
#include "reference_host/flow/element_record.h"
#include "reference_host/report/kept_text.h"

namespace pe_kv_host {

// A sum of rail powers, before and after the VID-max scaling.
struct POWER_TOTAL
{
    double m_before = 0.0;
    double m_after = 0.0;
    // The powers summed: each one given whose scaling completed within
    // range.
    std::size_t m_elements = 0;
    // The powers given that the sums leave out: those whose scaling did not
    // complete (an element that failed, or was skipped after one, before its
    // scaling), and those whose scaling overflowed.
    std::size_t m_left_out = 0;
    std::size_t m_overflowed = 0;
    // Every power given, before the scaling, those left out included: a
    // failed, skipped or overflowed element's before is known.
    double m_known_before = 0.0;
    // The powers given below zero, which a stored design may hold.
    std::size_t m_negative = 0;

    // Adds a power, or counts it as left out.
    void add(const POWER_RECORD& power) noexcept;
    void add(const POWER_TOTAL& part) noexcept;

    // Whether the sums themselves went beyond the range of a double.
    bool sum_overflowed() const noexcept
    {
        return !std::isfinite(m_before) || !std::isfinite(m_after);
    }
    // Whether the sums hold every power given, as numbers.
    bool complete() const noexcept
    {
        return m_left_out == 0 && m_overflowed == 0 && !sum_overflowed();
    }
};

// The voltages that a rail's powers were given, in the design's voltage
// unit, and the currents that they draw.
struct RAIL_VOLTAGES
{
    struct RANGE
    {
        std::int32_t m_low = 0;
        std::int32_t m_high = 0;
    };

    // Of the powers summed: their nominal voltages, and the maximum VID
    // voltages of those VID-binned; none where no power has one.
    std::optional<RANGE> m_nominal;
    std::optional<RANGE> m_vid_max;
    // The sums of power over voltage, in the design's power unit per its
    // voltage unit: before at the nominal voltage, after at the maximum VID
    // voltage of a VID-binned power and at the nominal one of another.
    double m_current_before = 0.0;
    double m_current_after = 0.0;
    // The powers summed with no positive voltage to divide by, which the
    // currents leave out.
    std::size_t m_without_voltage = 0;
    // The powers given a voltage below zero, which a stored design may
    // hold.
    std::size_t m_negative = 0;

    void add(const POWER_RECORD& power) noexcept;
};

struct RAIL_TOTAL
{
    std::int32_t m_rail = 0;
    POWER_TOTAL m_power;
    RAIL_VOLTAGES m_voltages;
};

// A block's result, as the flow hands it over (its elements held by the
// block, so that a model grows in pieces as the memory of a run's elements
// comes free), with its sums.
struct REPORT_BLOCK : BLOCK_RESULT
{
    // Over all its elements and rails.
    POWER_TOTAL m_power;
};

// A block as the subtotals per block show it.
struct BLOCK_TOTAL
{
    // Its place in the design, from 0: of two blocks of the same power, the
    // earlier is listed first.
    std::size_t m_order = 0;
    KEPT_TEXT m_instance;
    ELEMENT_CLASS m_class = ELEMENT_CLASS::VOSKA3;
    std::size_t m_elements = 0;
    POWER_TOTAL m_power;
};

// The sums of the blocks that the subtotals do not list one by one.
struct OTHER_BLOCKS
{
    std::size_t m_blocks = 0;
    std::size_t m_elements = 0;
    POWER_TOTAL m_power;
};

// A level of the design's hierarchy, as the instance paths name it
// ("top", "top/hssi_3"): the sums of the elements at or below it.
struct HIERARCHY_NODE
{
    static constexpr std::size_t NO_PARENT = static_cast<std::size_t>(-1);

    KEPT_TEXT m_path;
    // 1 for a path's first level.
    std::size_t m_depth = 1;
    // Its parent's place in REPORT_MODEL::hierarchy(), or NO_PARENT.
    std::size_t m_parent = NO_PARENT;
    std::size_t m_elements = 0;
    std::size_t m_internal_errors = 0;
    POWER_TOTAL m_power;
};

// The elements that one --instance pattern selects, and their sums.
struct SELECTION_TOTAL
{
    std::string m_pattern;
    std::size_t m_elements = 0;
    std::size_t m_internal_errors = 0;
    POWER_TOTAL m_power;
};

// An element as a table of elements shows it: one line, no detail.
struct ELEMENT_ROW
{
    int m_id = 0;
    KEPT_TEXT m_block;
    // Its own instance path, or its block's.
    KEPT_TEXT m_path;
    ELEMENT_CLASS m_class = ELEMENT_CLASS::VOSKA3;
    std::int32_t m_kind = 0;
    bool m_is_top_level = false;
    ELEMENT_STATUS m_status = ELEMENT_STATUS::OK;
    // Its "pe_name" among the report entries, as the element or else the
    // engine's part wrote it; empty: none.
    std::string m_name;
    // Over its rails.
    POWER_TOTAL m_power;
};

// What an element is to its block, as a report for people names it: "top
// level", "report sub-block" (the sub-block kind of its class that carries
// the report entries), "sub-block".
const char* role_text(const ELEMENT_ROW& row) noexcept;

// The internal errors that one check reported, however many elements.
struct ERROR_GROUP
{
    OPERATION m_operation = OPERATION::CONSTRUCT;
    std::string m_module;
    std::string m_file;
    int m_line = 0;
    std::string m_message;
    std::size_t m_count = 0;
    // The first element that reported it.
    int m_first_id = 0;
};

// What a report says of where it comes from.
struct REPORT_HEADING
{
    // The design file as the command line named it.
    std::string m_design_file;
    std::optional<std::string> m_description;
    DESIGN_UNITS m_units;
    // The voltages that the command line set in place of the design's.
    WHAT_IF m_what_if = {};
    // The names that the design gives its rails; by default none.
    RAIL_NAMES m_rail_names = {};
};

// A status as a report for people names it: "ok", "internal error",
// "skipped".
const char* status_text(ELEMENT_STATUS status) noexcept;

// Why a power's factor is what it is, as a report for people says it: "scaled",
// "not VID-binned", "VID max = nominal", "class does not scale the rail";
// "-" where there is no factor.
const char* factor_reason_text(FACTOR_REASON reason) noexcept;

// The sum of an element's powers, over its rails.
POWER_TOTAL power_of(const ELEMENT_RECORD& element) noexcept;
// The line of a table of elements of an element of `block`.
ELEMENT_ROW row_of(const BLOCK_RESULT& block, const ELEMENT_RECORD& element);
// The same with the block's instance and the element's path as kept.
ELEMENT_ROW row_of(const BLOCK_RESULT& block, const ELEMENT_RECORD& element, KEPT_TEXT instance,
                   KEPT_TEXT path);

// Whether an element needs a reader's attention: it reported an internal
// error, or one of its powers overflowed in the scaling.
bool flagged(const ELEMENT_RECORD& element) noexcept;

// The version of the program that writes the reports, "2.0.0".
const char* program_version() noexcept;

class REPORT_MODEL
{
public:
    // The highest blocks and elements listed one by one: a report shows
    // them, the others only in sums. Rows past `top` fill the HTML report's
    // table of elements.
    static constexpr std::size_t LISTED_ELEMENTS = 1000;
    // The checks whose internal errors are counted one check at a time; the
    // others are counted together.
    static constexpr std::size_t ERROR_GROUPS = 20;

    const REPORT_HEADING& heading() const noexcept { return m_heading; }

    // The blocks in the design's order, each with its elements; none when
    // the builder handed them on as they came (REPORT_BUILDER::set_block_sink).
    const std::vector<REPORT_BLOCK>& blocks() const noexcept { return m_blocks; }
    std::size_t block_count() const noexcept { return m_block_count; }

    // The totals per rail, by rail kind.
    const std::vector<RAIL_TOTAL>& rail_totals() const noexcept { return m_rail_totals; }
    // Over all rails: of each class, and of the whole design.
    const POWER_TOTAL& class_total(ELEMENT_CLASS element_class) const noexcept
    {
        return m_class_totals[static_cast<std::size_t>(element_class)];
    }
    const POWER_TOTAL& total() const noexcept { return m_total; }

    // The blocks of the highest power after the scaling, highest first, as
    // many as the options' `top`; and the sums of the others.
    const std::vector<BLOCK_TOTAL>& highest_blocks() const noexcept { return m_highest_blocks; }
    const OTHER_BLOCKS& other_blocks() const noexcept { return m_other_blocks; }
    // The elements of the highest power after the scaling, highest first:
    // the options' `top` or LISTED_ELEMENTS, whichever is more, or fewer in
    // a smaller design.
    const std::vector<ELEMENT_ROW>& highest_elements() const noexcept { return m_highest_elements; }

    // The levels of the hierarchy down to the options' depth, each followed
    // by its children, the highest power after the scaling first.
    const std::vector<HIERARCHY_NODE>& hierarchy() const noexcept { return m_hierarchy; }
    std::size_t hierarchy_depth() const noexcept { return m_hierarchy_depth; }
    // A total per --instance pattern, in the command line's order, and of
    // the elements that any of them selects.
    const std::vector<SELECTION_TOTAL>& selection_totals() const noexcept
    {
        return m_selection_totals;
    }
    const SELECTION_TOTAL& selected_total() const noexcept { return m_selected_total; }

    // The internal errors by check, in the order first reported, and how
    // many were reported by checks beyond the first ERROR_GROUPS.
    const std::vector<ERROR_GROUP>& error_groups() const noexcept { return m_error_groups; }
    std::size_t other_errors() const noexcept { return m_other_errors; }

    // How many elements there are of a class with a status.
    std::size_t count(ELEMENT_CLASS element_class, ELEMENT_STATUS status) const noexcept
    {
        return m_counts[static_cast<std::size_t>(element_class)][static_cast<std::size_t>(status)];
    }
    std::size_t count(ELEMENT_STATUS status) const noexcept;
    std::size_t count(ELEMENT_CLASS element_class) const noexcept;
    std::size_t element_count() const noexcept { return m_element_count; }
    std::size_t internal_errors() const noexcept { return count(ELEMENT_STATUS::INTERNAL_ERROR); }
    // The rail powers whose scaling overflowed.
    std::size_t overflows() const noexcept { return m_total.m_overflowed; }
    // The rail powers given below zero.
    std::size_t negative_powers() const noexcept { return m_total.m_negative; }
    // The rail powers given a voltage below zero.
    std::size_t negative_voltages() const noexcept;

private:
    friend class REPORT_BUILDER;

    REPORT_HEADING m_heading;
    std::vector<REPORT_BLOCK> m_blocks;
    std::size_t m_block_count = 0;
    std::size_t m_element_count = 0;
    std::vector<RAIL_TOTAL> m_rail_totals;
    std::array<POWER_TOTAL, ELEMENT_CLASS_COUNT> m_class_totals{};
    POWER_TOTAL m_total;
    std::vector<BLOCK_TOTAL> m_highest_blocks;
    OTHER_BLOCKS m_other_blocks;
    std::vector<ELEMENT_ROW> m_highest_elements;
    std::vector<HIERARCHY_NODE> m_hierarchy;
    std::size_t m_hierarchy_depth = 0;
    std::vector<SELECTION_TOTAL> m_selection_totals;
    SELECTION_TOTAL m_selected_total;
    std::vector<ERROR_GROUP> m_error_groups;
    std::size_t m_other_errors = 0;
    std::array<std::array<std::size_t, ELEMENT_STATUS_COUNT>, ELEMENT_CLASS_COUNT> m_counts{};
};

} // namespace pe_kv_host
