/*
 * Turns a finished COMPARE_RESULT into text for people. The summary line is built first and stands
 * alone when nothing differs; otherwise the tolerance, the tables of sums, the elements and the
 * internal errors follow it. What differs, and in which order, was settled before: the code here
 * reads the flags, counts and list order of the result and compares little itself. Every power is
 * printed through a READABLE_NUMBERS made from the caller's digits and the unit of the result, so
 * both sides read in one unit.
 */
#include "reference_host/compare/compare_text.h"

#include <cmath>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "reference_host/report/readable_numbers.h"
#include "reference_host/report/text_table.h"
#include "reference_host/text/shown_text.h"

namespace pe_kv_host {

namespace {

using ALIGN = TEXT_TABLE::ALIGN;

// Divides by the magnitude of the old value, so the sign tells the direction for negative values
// too: -2 to -1 gives "+50 %". An old value of zero, or a value that is not finite, has no
// meaningful ratio and gives "-".
std::string relative_change(double old_value, double new_value)
{
    if (old_value == 0.0 || !std::isfinite(old_value) || !std::isfinite(new_value)) {
        return "-";
    }
    return fmt::format("{:+.3g} %", 100.0 * (new_value - old_value) / std::fabs(old_value));
}

std::string plural(std::size_t count, const char* one, const char* many)
{
    return fmt::format("{} {}", count, count == 1 ? one : many);
}

std::string side_text(const COMPARED_SIDE& side)
{
    // The unit is the side's own, not that of the result, so a reader sees when the two reports
    // were written in different units.
    return fmt::format("{} (report format {}{}, {})", shown_text(side.m_name, SHOWN_NAME_LIMIT),
                       side.m_format_version, side.m_summary ? ", summary" : "",
                       unit_name(side.m_power_unit));
}

// One phrase for each kind of change that occurred. The list is empty when only sums moved, so a
// caller that joins it has to add something of its own.
std::vector<std::string> what_differs(const COMPARE_RESULT& result)
{
    const CHANGE_COUNTS& counts = result.m_counts;
    std::vector<std::string> parts;
    const auto add = [&](std::size_t count, const char* one, const char* many) {
        if (count != 0) {
            parts.push_back(plural(count, one, many));
        }
    };
    add(counts.m_changed, "element changed", "elements changed");
    add(counts.m_added, "element added", "elements added");
    add(counts.m_removed, "element removed", "elements removed");
    add(counts.m_errors_appeared, "internal error appeared", "internal errors appeared");
    add(counts.m_errors_gone, "internal error went away", "internal errors went away");
    add(counts.m_errors_changed, "internal error changed", "internal errors changed");
    return parts;
}

// Prints the differing sums in the order given, at most `most` of them. `changed` is the number
// that differ in all, which can be more than the rows shown: with 12 changed and a limit of 10 the
// table ends in "... 2 more that differ".
void write_totals(REPORT_OUTPUT& output, const char* title, const char* name_heading,
                  const std::vector<TOTAL_CHANGE>& totals, const READABLE_NUMBERS& numbers,
                  std::size_t most, std::size_t changed)
{
    // The last two columns belong together: the old and the new sum before the scaling. The
    // columns ahead of them are about the sums after it.
    TEXT_TABLE table({{name_heading, ALIGN::LEFT},
                      {"old", ALIGN::RIGHT},
                      {"new", ALIGN::RIGHT},
                      {"change", ALIGN::RIGHT},
                      {"change %", ALIGN::RIGHT},
                      {"before: old", ALIGN::RIGHT},
                      {"new", ALIGN::RIGHT}});
    std::size_t shown = 0;
    for (const TOTAL_CHANGE& total : totals) {
        if (!total.m_differs || shown == most) {
            continue;
        }
        ++shown;
        table.add_row({shown_text(total.m_name.text(), SHOWN_NAME_LIMIT, CUT::START),
                       numbers.power(total.m_old_after), numbers.power(total.m_new_after),
                       numbers.change(total.change()),
                       relative_change(total.m_old_after, total.m_new_after),
                       numbers.power(total.m_old_before), numbers.power(total.m_new_before)});
    }
    // The title waits until a row is known to exist, so a group without differences leaves no
    // empty heading. A limit of 0 also ends here, without the line about further ones.
    if (table.empty()) {
        return;
    }
    output.print("\n{}:\n", title);
    table.write(output);
    if (changed > shown) {
        output.print("  ... {} more that differ\n", changed - shown);
    }
}

// Counts past any limit on rows, which is what write_totals needs to tell how many it left out.
std::size_t count_differing(const std::vector<TOTAL_CHANGE>& totals)
{
    std::size_t count = 0;
    for (const TOTAL_CHANGE& total : totals) {
        count += total.m_differs ? 1 : 0;
    }
    return count;
}

std::string power_side(const std::optional<COMPARED_POWER>& power, const READABLE_NUMBERS& numbers)
{
    if (!power) {
        return "none";
    }
    // A missing entry reads "none" as a whole, while an entry that lacks only its after or its
    // factor shows "-" in that place.
    return fmt::format("{} before, {} after, factor {}, {}", numbers.power(power->m_before),
                       power->m_after ? numbers.power(*power->m_after) : std::string("-"),
                       power->m_factor ? numbers.factor(*power->m_factor) : std::string("-"),
                       power->m_state);
}

std::string error_text(const std::optional<COMPARED_ERROR>& error)
{
    if (!error) {
        return "none";
    }
    std::string text = fmt::format("{} {}:{}: {}", error->m_operation, shown_text(error->m_file),
                                   error->m_line, shown_text(error->m_message));
    if (!error->m_design_pointer.empty()) {
        text += fmt::format(" (design {}, line {})", shown_text(error->m_design_pointer),
                            error->m_design_line);
    }
    return text;
}

std::string element_heading(const ELEMENT_CHANGE& change)
{
    return fmt::format("{} {} kind {} ({} {}) in block {}", change_kind_name(change.m_kind),
                       shown_text(change.m_instance_path, SHOWN_TEXT_LIMIT, CUT::START),
                       change.m_element_kind, change.m_class, change.m_role,
                       shown_text(change.m_block, SHOWN_TEXT_LIMIT, CUT::START));
}

void write_element(REPORT_OUTPUT& output, const ELEMENT_CHANGE& change,
                   const READABLE_NUMBERS& numbers)
{
    output.print("  {}\n", element_heading(change));
    // An added or removed element has a status on one side only, so there is no pair to print.
    if (change.m_kind == ELEMENT_CHANGE_KIND::CHANGED &&
        change.m_old_status != change.m_new_status) {
        output.print("    status: {} -> {}\n", change.m_old_status, change.m_new_status);
    }
    for (const POWER_CHANGE& power : change.m_power) {
        // Only one side of an added or removed element is filled; whichever it is gets printed,
        // without an arrow.
        if (change.m_kind != ELEMENT_CHANGE_KIND::CHANGED) {
            output.print("    rail {}: {}\n", power.m_rail,
                         power_side(power.m_old ? power.m_old : power.m_new, numbers));
            continue;
        }
        // The long form dereferences both entries and both after powers, so all four must be
        // there. Entries that do not differ are printed as well, to show the element whole; their
        // label looks at the after powers alone, "(unchanged)" when these are equal to the bit.
        if (power.m_old && power.m_new && power.m_old->m_after && power.m_new->m_after) {
            output.print(
                "    rail {}{}: {} -> {} after ({}), {} -> {} before, factor {} -> {}, "
                "{}{}\n",
                power.m_rail,
                power.m_differs                                  ? ""
                : *power.m_old->m_after == *power.m_new->m_after ? " (unchanged)"
                                                                 : " (within the tolerance)",
                numbers.power(*power.m_old->m_after), numbers.power(*power.m_new->m_after),
                numbers.change(*power.m_new->m_after - *power.m_old->m_after),
                numbers.power(power.m_old->m_before), numbers.power(power.m_new->m_before),
                numbers.factor(power.m_old->m_factor.value_or(NAN)),
                numbers.factor(power.m_new->m_factor.value_or(NAN)), power.m_old->m_state,
                power.m_new->m_state == power.m_old->m_state ? std::string()
                                                             : " -> " + power.m_new->m_state);
            continue;
        }
        // Reached when a rail stands on one side only or an after is missing, for example "rail 3:
        // none -> ..." for a rail that is new.
        output.print("    rail {}: {} -> {}\n", power.m_rail, power_side(power.m_old, numbers),
                     power_side(power.m_new, numbers));
    }
    // A matched element shows its error only when it changed. An added or removed one shows the
    // error it carries in any case.
    if (change.error_changed() || change.m_kind != ELEMENT_CHANGE_KIND::CHANGED) {
        if (change.m_old_error || change.m_new_error) {
            output.print("    internal error: {} -> {}\n", error_text(change.m_old_error),
                         error_text(change.m_new_error));
        }
    }
    // Values stand in quotes and a missing entry does not, so a value whose text is none can be
    // told from no value.
    for (const ENTRY_CHANGE& entry : change.m_entries) {
        output.print("    report entry {}: {} -> {}\n", shown_text(entry.m_name, SHOWN_NAME_LIMIT),
                     entry.m_old ? "\"" + shown_text(*entry.m_old) + "\"" : std::string("none"),
                     entry.m_new ? "\"" + shown_text(*entry.m_new) + "\"" : std::string("none"));
    }
}

} // namespace

// Built from left to right: the two sides, then notes on what was compared, then the verdict. It
// ends without a line break, which the caller adds.
std::string compare_summary_line(const COMPARE_RESULT& result, int digits)
{
    const READABLE_NUMBERS numbers(digits, result.m_power_unit);
    std::string line =
        fmt::format("compare: {} -> {}: ", side_text(result.m_old), side_text(result.m_new));
    if (result.m_old.m_power_unit != result.m_new.m_power_unit) {
        line += fmt::format("new powers converted from {} to {}; ",
                            unit_name(result.m_new.m_power_unit), unit_name(result.m_power_unit));
    }
    if (result.m_totals_only) {
        line += "totals only; ";
    }
    if (!result.m_instances.empty()) {
        std::vector<std::string> patterns;
        for (const std::string& pattern : result.m_instances) {
            patterns.push_back(shown_text(pattern, SHOWN_NAME_LIMIT));
        }
        line += fmt::format("the elements that --instance {} selects; ", fmt::join(patterns, ", "));
    }
    // A comparison of totals has its element counts reset, so it gives no number of matched
    // elements.
    if (!result.differs()) {
        line += result.m_totals_only
                    ? "no difference"
                    : fmt::format("no difference ({})",
                                  plural(result.m_counts.m_matched, "element", "elements"));
        return line;
    }
    // The total is appended whatever the counts say, so the line is never left without a finding
    // when only sums moved. A result may read "2 elements changed; 1 element added; total dynamic
    // power ...".
    std::vector<std::string> parts = what_differs(result);
    const TOTAL_CHANGE& total = result.m_total;
    parts.push_back(fmt::format("total dynamic power {} -> {} ({}, {})",
                                numbers.power(total.m_old_after), numbers.power(total.m_new_after),
                                numbers.change(total.change()),
                                relative_change(total.m_old_after, total.m_new_after)));
    // An exact comparison, not one within the tolerance: the sums before the scaling appear as
    // soon as they are not equal.
    if (total.m_old_before != total.m_new_before) {
        parts.back() +=
            fmt::format(", before the scaling {} -> {}", numbers.power(total.m_old_before),
                        numbers.power(total.m_new_before));
    }
    line += fmt::format("{}", fmt::join(parts, "; "));
    return line;
}

void write_compare_text(const COMPARE_RESULT& result, REPORT_OUTPUT& output, int digits)
{
    output.print("{}\n", compare_summary_line(result, digits));
    if (!result.differs()) {
        return;
    }
    const READABLE_NUMBERS numbers(digits, result.m_power_unit);
    const TOLERANCE& tolerance = result.m_tolerance;
    // Either limit may be set alone; " and " appears only between two. A relative limit is kept as
    // a fraction, so 0.01 prints as "1 % of the old value".
    if (tolerance.m_abs || tolerance.m_rel) {
        output.print("\nTolerance: a change within {}{}{} is no difference.\n",
                     tolerance.m_abs ? numbers.power(*tolerance.m_abs) : std::string(),
                     tolerance.m_abs && tolerance.m_rel ? " and " : "",
                     tolerance.m_rel
                         ? fmt::format("{:g} % of the old value", 100 * *tolerance.m_rel)
                         : std::string());
    }
    // The largest value of the type, which the number of rows cannot reach: rails and classes are
    // shown without a limit.
    const std::size_t all = static_cast<std::size_t>(-1);
    write_totals(output, "Dynamic power after the VID-max scaling, by rail", "rail", result.m_rails,
                 numbers, all, count_differing(result.m_rails));
    write_totals(output, "By class", "class", result.m_classes, numbers, all,
                 count_differing(result.m_classes));
    // The formatted title is a temporary that lives until the call returns, so its c_str() stays
    // valid inside write_totals. Do not store the pointer in a variable first.
    write_totals(output, fmt::format("By hierarchy level (to depth {})", result.m_depth).c_str(),
                 "level", result.m_levels, numbers, result.m_top, count_differing(result.m_levels));
    // The blocks arrive already selected, so all of them may be shown, while the count covers
    // every changed block: 30 changed and 10 kept gives "... 20 more that differ".
    write_totals(output, "By block, the largest changes", "block", result.m_blocks, numbers,
                 result.m_blocks.size(), result.m_counts.m_blocks_changed);
    const CHANGE_COUNTS& counts = result.m_counts;
    const std::size_t elements = counts.m_changed + counts.m_added + counts.m_removed;
    if (!result.m_elements.empty()) {
        output.print("\nElements, the largest changes ({} of {}):\n", result.m_elements.size(),
                     elements);
        for (const ELEMENT_CHANGE& change : result.m_elements) {
            write_element(output, change, numbers);
        }
    }
    // The counts cover all error changes, the list only those kept. Errors of added and removed
    // elements are in both.
    const std::size_t errors =
        counts.m_errors_appeared + counts.m_errors_gone + counts.m_errors_changed;
    if (!result.m_errors.empty()) {
        output.print("\nInternal errors that appeared, went away or changed ({} of {}):\n",
                     result.m_errors.size(), errors);
        for (const ELEMENT_CHANGE& change : result.m_errors) {
            output.print("  {}\n    {} -> {}\n", element_heading(change),
                         error_text(change.m_old_error), error_text(change.m_new_error));
        }
    }
}

} // namespace pe_kv_host
