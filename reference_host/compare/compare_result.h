#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "reference_host/compare/compared_element.h"
#include "reference_host/compare/tolerance.h"
#include "reference_host/design/design_units.h"
#include "reference_host/report/kept_text.h"

namespace pe_kv_host {

// A sum of dynamic power on both sides: a rail's, a class's, a hierarchy
// level's, a block's or the whole report's, before and after the VID-max
// scaling.
struct TOTAL_CHANGE
{
    // A level's path, which may be long, is read back where it is shown.
    KEPT_TEXT m_name;
    double m_old_before = 0.0;
    double m_old_after = 0.0;
    double m_new_before = 0.0;
    double m_new_after = 0.0;
    std::size_t m_old_elements = 0;
    std::size_t m_new_elements = 0;
    bool m_differs = false;

    double change() const noexcept { return m_new_after - m_old_after; }
};

// One power entry of a matched element, on both sides; a side without the
// entry has no state.
struct POWER_CHANGE
{
    std::int32_t m_rail = 0;
    std::optional<COMPARED_POWER> m_old;
    std::optional<COMPARED_POWER> m_new;
    bool m_differs = false;
};

// A report entry whose value appeared, went or changed.
struct ENTRY_CHANGE
{
    std::string m_name;
    std::optional<std::string> m_old;
    std::optional<std::string> m_new;
};

enum class ELEMENT_CHANGE_KIND
{
    CHANGED,
    ADDED,
    REMOVED,
};

const char* change_kind_name(ELEMENT_CHANGE_KIND kind) noexcept;

// An element that differs beyond the tolerance, was added or was removed.
struct ELEMENT_CHANGE
{
    ELEMENT_CHANGE_KIND m_kind = ELEMENT_CHANGE_KIND::CHANGED;
    std::string m_block;
    std::string m_instance_path;
    std::string m_class;
    std::string m_role;
    std::int32_t m_element_kind = 0;
    std::string m_old_status;
    std::string m_new_status;
    // Every power entry of the element, changed or not.
    std::vector<POWER_CHANGE> m_power;
    std::optional<COMPARED_ERROR> m_old_error;
    std::optional<COMPARED_ERROR> m_new_error;
    std::vector<ENTRY_CHANGE> m_entries;
    // What orders the list: the largest change of a power after the
    // scaling (or before, where an after is missing), in magnitude.
    double m_magnitude = 0.0;
    // The order in which the comparison met it, for ties.
    std::size_t m_order = 0;

    bool error_changed() const { return m_old_error != m_new_error; }
};

// What one side of a comparison is.
struct COMPARED_SIDE
{
    std::string m_name;
    int m_format_version = 0;
    POWER_UNIT m_power_unit = POWER_UNIT::W;
    bool m_summary = false;
    std::size_t m_elements = 0;
    std::size_t m_internal_errors = 0;
    std::size_t m_overflows = 0;
};

// Counts of what differs, over the whole of both reports whatever the
// lists hold.
struct CHANGE_COUNTS
{
    std::size_t m_matched = 0;
    std::size_t m_changed = 0;
    std::size_t m_added = 0;
    std::size_t m_removed = 0;
    std::size_t m_errors_appeared = 0;
    std::size_t m_errors_gone = 0;
    std::size_t m_errors_changed = 0;
    std::size_t m_entries_changed = 0;
    std::size_t m_blocks_changed = 0;
};

// The comparison of two reports: computed once, written by each format.
struct COMPARE_RESULT
{
    COMPARED_SIDE m_old;
    COMPARED_SIDE m_new;
    // The unit of every power below, the old report's; the new report's
    // powers were converted to it when its unit differs.
    POWER_UNIT m_power_unit = POWER_UNIT::W;
    TOLERANCE m_tolerance;
    // Only totals: one side is a summary.
    bool m_totals_only = false;
    int m_depth = 0;
    // How many blocks, elements and hierarchy levels the lists for people
    // show.
    std::size_t m_top = 0;
    std::vector<std::string> m_instances;

    TOTAL_CHANGE m_total;
    // Every rail, class and hierarchy level (to the depth), the largest
    // change first; the text and HTML show no more than m_top levels.
    std::vector<TOTAL_CHANGE> m_rails;
    std::vector<TOTAL_CHANGE> m_classes;
    std::vector<TOTAL_CHANGE> m_levels;
    // The blocks whose sums differ, the largest first, no more than --top.
    std::vector<TOTAL_CHANGE> m_blocks;
    // The elements that differ, the largest first, no more than --top.
    std::vector<ELEMENT_CHANGE> m_elements;
    // The elements whose internal error appeared, went or changed, in the
    // reports' order, no more than --top.
    std::vector<ELEMENT_CHANGE> m_errors;
    CHANGE_COUNTS m_counts;

    bool differs() const noexcept;
};

} // namespace pe_kv_host
