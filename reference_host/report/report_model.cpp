/*
 * Adds up the powers, voltages and currents of a report and turns elements into table rows and
 * words. An element's power records go through the add methods, which sort each by its scaling
 * state into the sums or into the counts of what was left out. The model's counting methods then
 * answer from tables and totals already filled, without going through the elements again.
 */
#include "reference_host/report/report_model.h"

#include <algorithm>
#include <utility>

namespace pe_kv_host {

// The first two sums come before the switch, so they cover powers that it then leaves out. Given a
// SCALED power of 2.0 before and 1.5 after, and an OVERFLOW one of 3.0 before, m_before is 2.0,
// m_after 1.5, m_known_before 5.0, m_elements 1 and m_overflowed 1.
void POWER_TOTAL::add(const POWER_RECORD& power) noexcept
{
    m_known_before += power.m_before;
    m_negative += power.m_before < 0.0 ? 1 : 0;
    switch (power.m_state) {
    case POWER_STATE::NOT_SCALED:
        ++m_left_out;
        return;
    case POWER_STATE::OVERFLOW:
        ++m_overflowed;
        return;
    case POWER_STATE::SCALED:
        break;
    }
    m_before += power.m_before;
    m_after += power.m_after;
    ++m_elements;
}

// Merges sums already sorted by state, so each field is simply added; a field new to POWER_TOTAL
// must be added here too, or merged totals will miss it.
void POWER_TOTAL::add(const POWER_TOTAL& part) noexcept
{
    m_before += part.m_before;
    m_after += part.m_after;
    m_elements += part.m_elements;
    m_left_out += part.m_left_out;
    m_overflowed += part.m_overflowed;
    m_known_before += part.m_known_before;
    m_negative += part.m_negative;
}

namespace {

// The first voltage sets both ends, so no made-up starting value can enter the range: 850, 900,
// 820 give 820 to 900.
void widen(std::optional<RAIL_VOLTAGES::RANGE>& range, std::int32_t voltage) noexcept
{
    if (!range) {
        range = RAIL_VOLTAGES::RANGE{voltage, voltage};
        return;
    }
    range->m_low = std::min(range->m_low, voltage);
    range->m_high = std::max(range->m_high, voltage);
}

} // namespace

void RAIL_VOLTAGES::add(const POWER_RECORD& power) noexcept
{
    // Counted before the state is looked at, and at most once per power, even when both of its
    // voltages are below zero.
    m_negative +=
        (power.m_supplied && power.m_nominal < 0) || (power.m_vid_bin && power.m_vid_max < 0) ? 1
                                                                                              : 0;
    if (power.m_state != POWER_STATE::SCALED) {
        return;
    }
    if (power.m_supplied) {
        widen(m_nominal, power.m_nominal);
    }
    if (power.m_vid_bin) {
        widen(m_vid_max, power.m_vid_max);
    }
    // A power of 1800 before and 1200 after, at 900 nominal and 800 VID max, adds 1800 / 900 = 2
    // to the current before and 1200 / 800 = 1.5 to the one after.
    const std::int32_t after_voltage = power.m_vid_bin ? power.m_vid_max : power.m_nominal;
    // Guards both divisions against zero, and leaves a power out of both currents if either
    // voltage is unusable, so that the two cover the same powers.
    if (!power.m_supplied || power.m_nominal <= 0 || after_voltage <= 0) {
        ++m_without_voltage;
        return;
    }
    m_current_before += power.m_before / power.m_nominal;
    m_current_after += power.m_after / after_voltage;
}

// An element without powers gives a total of zeros, which counts as complete.
POWER_TOTAL power_of(const ELEMENT_RECORD& element) noexcept
{
    POWER_TOTAL total;
    for (const POWER_RECORD& power : element.m_power) {
        total.add(power);
    }
    return total;
}

ELEMENT_ROW row_of(const BLOCK_RESULT& block, const ELEMENT_RECORD& element)
{
    return row_of(block, element, block.m_instance,
                  element.m_instance_path ? *element.m_instance_path : block.m_instance);
}

ELEMENT_ROW row_of(const BLOCK_RESULT& block, const ELEMENT_RECORD& element, KEPT_TEXT instance,
                   KEPT_TEXT path)
{
    ELEMENT_ROW row;
    row.m_id = element.m_id;
    row.m_block = std::move(instance);
    row.m_path = std::move(path);
    row.m_class = block.m_class;
    row.m_kind = element.m_kind;
    row.m_is_top_level = element.m_is_top_level;
    row.m_status = element.m_status;
    row.m_power = power_of(element);
    if (element.m_vexo) {
        // The element's own entries are searched first and the first match ends the search, so a
        // name in the base entries counts only when the element gave none.
        for (const auto* entries :
             {&element.m_vexo->m_element_entries, &element.m_vexo->m_base_entries}) {
            const auto found =
                std::find_if(entries->begin(), entries->end(),
                             [](const auto& entry) { return entry.first == "pe_name"; });
            if (found != entries->end()) {
                row.m_name = found->second;
                break;
            }
        }
    }
    return row;
}

const char* role_text(const ELEMENT_ROW& row) noexcept
{
    // Being top level is tested first, so it wins whatever the element's kind.
    if (row.m_is_top_level) {
        return "top level";
    }
    return row.m_kind == element_class_info(row.m_class).m_report_kind ? "report sub-block"
                                                                       : "sub-block";
}

const char* factor_reason_text(FACTOR_REASON reason) noexcept
{
    // Without a default label, a compiler can warn of an enumerator not handled here; NONE reaches
    // the dash below.
    switch (reason) {
    case FACTOR_REASON::NONE:
        break;
    case FACTOR_REASON::SCALED:
        return "scaled";
    case FACTOR_REASON::NOT_VID_BINNED:
        return "not VID-binned";
    case FACTOR_REASON::VID_MAX_AT_NOMINAL:
        return "VID max = nominal";
    case FACTOR_REASON::RAIL_NOT_SCALED:
        return "class does not scale the rail";
    }
    return "-";
}

const char* status_text(ELEMENT_STATUS status) noexcept
{
    switch (status) {
    case ELEMENT_STATUS::OK:
        return "ok";
    case ELEMENT_STATUS::INTERNAL_ERROR:
        return "internal error";
    case ELEMENT_STATUS::SKIPPED:
        return "skipped";
    }
    return "?";
}

// A skipped element is not flagged for its status alone, only if one of its powers overflowed.
bool flagged(const ELEMENT_RECORD& element) noexcept
{
    if (element.m_status == ELEMENT_STATUS::INTERNAL_ERROR) {
        return true;
    }
    for (const POWER_RECORD& power : element.m_power) {
        if (power.m_state == POWER_STATE::OVERFLOW) {
            return true;
        }
    }
    return false;
}

const char* program_version() noexcept
{
    return PE_KV_VERSION;
}

std::size_t REPORT_MODEL::negative_voltages() const noexcept
{
    std::size_t count = 0;
    for (const RAIL_TOTAL& rail : m_rail_totals) {
        count += rail.m_voltages.m_negative;
    }
    return count;
}

std::size_t REPORT_MODEL::count(ELEMENT_STATUS status) const noexcept
{
    std::size_t count = 0;
    // The table is indexed by class, then status: this takes one column through all the classes,
    // while the overload below adds up one class's row.
    for (const auto& by_status : m_counts) {
        count += by_status[static_cast<std::size_t>(status)];
    }
    return count;
}

std::size_t REPORT_MODEL::count(ELEMENT_CLASS element_class) const noexcept
{
    std::size_t count = 0;
    for (const std::size_t by_status : m_counts[static_cast<std::size_t>(element_class)]) {
        count += by_status;
    }
    return count;
}

} // namespace pe_kv_host
