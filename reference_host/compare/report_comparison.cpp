/*
 * Compares two reports while reading them side by side, and gathers the outcome in one
 * COMPARE_RESULT. run takes a block from each report in turn and pairs blocks by name; a block
 * without a partner waits until it comes or the other report ends. Each block then goes through
 * match, removed or added, which feed its elements to the sums and record the single changes.
 * Differences between sums can be judged only after both reports are read, so flags and sorting
 * come last. When either side is a summary, totals_only replaces the findings on elements with
 * sums. The result is moved out at the end, so an object serves for one run.
 */
#include "reference_host/compare/report_comparison.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string_view>
#include <utility>

#include <fmt/format.h>

namespace pe_kv_host {

namespace {

// The before is added in any case, the after only when there is one, so a missing after leaves
// that sum as it was.
void add(TOTAL_CHANGE& total, bool is_new, double before, const std::optional<double>& after)
{
    (is_new ? total.m_new_before : total.m_old_before) += before;
    if (after) {
        (is_new ? total.m_new_after : total.m_old_after) += *after;
    }
}

void count(TOTAL_CHANGE& total, bool is_new)
{
    ++(is_new ? total.m_new_elements : total.m_old_elements);
}

// The number of elements counts as much as the powers: 3 elements on the old side and 4 on the new
// make a sum differ even when both add up to 5.0. Code that fills a sum without real counts must
// therefore give both sides the same number.
bool sums_differ(const TOTAL_CHANGE& total, const TOLERANCE& tolerance)
{
    return total.m_old_elements != total.m_new_elements ||
           tolerance.differs(total.m_old_before, total.m_new_before) ||
           tolerance.differs(total.m_old_after, total.m_new_after);
}

// The magnitude of a power entry's change: of its after where both sides
// have one, else of what is there to lose or gain.
double power_magnitude(const POWER_CHANGE& power)
{
    const COMPARED_POWER* const old_power = power.m_old ? &*power.m_old : nullptr;
    const COMPARED_POWER* const new_power = power.m_new ? &*power.m_new : nullptr;
    if (old_power && new_power) {
        if (old_power->m_after && new_power->m_after) {
            return std::fabs(*new_power->m_after - *old_power->m_after);
        }
        const double before = std::fabs(new_power->m_before - old_power->m_before);
        // At most one side has an after here, and the nested value_or picks it, or 0 when neither
        // has. With a before of 2 on both sides and an after of 3 only on the old one, the result
        // is max(0, 3) = 3.
        const double after = std::fabs(old_power->m_after.value_or(new_power->m_after.value_or(0)));
        return std::max(before, after);
    }
    // At least one side must be set: with both empty this would dereference a null pointer. The
    // callers fill one before they ask.
    const COMPARED_POWER& alone = old_power ? *old_power : *new_power;
    return std::fabs(alone.m_after.value_or(alone.m_before));
}

// Lists changed and vanished entries in the old element's order, then the new ones in the new
// element's order. The lookup returns the first entry of a name, so a repeated name is compared
// with the first one on the other side.
std::vector<ENTRY_CHANGE> entry_changes(const COMPARED_ELEMENT& old_element,
                                        const COMPARED_ELEMENT& new_element)
{
    std::vector<ENTRY_CHANGE> changes;
    const auto find = [](const COMPARED_ELEMENT& element,
                         const std::string& name) -> const std::string* {
        for (const auto& [entry, value] : element.m_entries) {
            if (entry == name) {
                return &value;
            }
        }
        return nullptr;
    };
    for (const auto& [name, value] : old_element.m_entries) {
        const std::string* const other = find(new_element, name);
        if (other == nullptr) {
            changes.push_back(ENTRY_CHANGE{name, value, std::nullopt});
        } else if (*other != value) {
            changes.push_back(ENTRY_CHANGE{name, value, *other});
        }
    }
    // Names found on both sides were dealt with above; only those unknown to the old element are
    // left.
    for (const auto& [name, value] : new_element.m_entries) {
        if (find(old_element, name) == nullptr) {
            changes.push_back(ENTRY_CHANGE{name, std::nullopt, value});
        }
    }
    return changes;
}

} // namespace

const char* change_kind_name(ELEMENT_CHANGE_KIND kind) noexcept
{
    switch (kind) {
    case ELEMENT_CHANGE_KIND::CHANGED:
        return "changed";
    case ELEMENT_CHANGE_KIND::ADDED:
        return "added";
    case ELEMENT_CHANGE_KIND::REMOVED:
        return "removed";
    }
    // Reached only by a value outside the enumerators, so that a caller gets a printable text even
    // then.
    return "changed";
}

// Errors need no test of their own: a matched element whose error changed is in m_changed, and any
// other error change comes with an added or removed element. After totals_only the counts are zero
// and the sums alone decide.
bool COMPARE_RESULT::differs() const noexcept
{
    if (m_total.m_differs) {
        return true;
    }
    for (const std::vector<TOTAL_CHANGE>* totals : {&m_rails, &m_classes, &m_levels}) {
        for (const TOTAL_CHANGE& total : *totals) {
            if (total.m_differs) {
                return true;
            }
        }
    }
    const CHANGE_COUNTS& counts = m_counts;
    return counts.m_changed + counts.m_added + counts.m_removed + counts.m_blocks_changed != 0;
}

// The larger change comes first whatever its sign, so -5 stands before +3. Equal changes fall back
// to the name, which keeps the order the same from run to run.
bool REPORT_COMPARISON::BY_CHANGE::operator()(const TOTAL_CHANGE& a, const TOTAL_CHANGE& b) const
{
    const double a_change = std::fabs(a.change());
    const double b_change = std::fabs(b.change());
    if (a_change != b_change) {
        return a_change > b_change;
    }
    return a.m_name.compare(b.m_name) < 0;
}

// The later initialisers read m_options because the parameter has been moved from by then. Members
// are initialised in the order of their declaration, so m_options must be declared before
// m_selection, m_blocks and m_elements.
REPORT_COMPARISON::REPORT_COMPARISON(COMPARE_OPTIONS options, double new_scale)
    : m_options(std::move(options)), m_new_scale(new_scale), m_selection(m_options.m_instances),
      m_blocks(m_options.m_top), m_elements(m_options.m_top)
{
    m_result.m_tolerance = m_options.m_tolerance;
    m_result.m_depth = m_options.m_depth;
    m_result.m_top = m_options.m_top;
    m_result.m_instances = m_options.m_instances;
    m_result.m_total.m_name = "total";
}

// Drops the elements that were not asked for, then brings the powers left to the scale given. run
// calls it right after reading, before pairing, so a block that waits is already in its final
// form. A block may come out empty and is still paired by name.
void REPORT_COMPARISON::select(COMPARED_BLOCK& block, double scale)
{
    std::vector<COMPARED_ELEMENT>& elements = block.m_elements;
    if (!m_selection.empty()) {
        elements.erase(std::remove_if(elements.begin(), elements.end(),
                                      [&](const COMPARED_ELEMENT& element) {
                                          return !m_selection.matches(block.m_name,
                                                                      element.m_instance_path);
                                      }),
                       elements.end());
    }
    // Remembered across all blocks of both reports; run uses it to refuse patterns that select
    // nothing.
    m_any_selected = m_any_selected || !elements.empty();
    if (scale == 1.0) {
        return;
    }
    // Before and after are scaled alike, which keeps the ratio between them, so m_factor is left
    // as it is.
    for (COMPARED_ELEMENT& element : elements) {
        for (COMPARED_POWER& power : element.m_power) {
            power.m_before *= scale;
            if (power.m_after) {
                *power.m_after *= scale;
            }
        }
    }
}

// Throws std::invalid_argument when instance patterns were given, both reports list elements and
// none was selected.
COMPARE_RESULT REPORT_COMPARISON::run(REPORT_READER& old_report, REPORT_READER& new_report)
{
    bool old_ended = false;
    bool new_ended = false;
    // Each round takes at most one block per side, and a report that has ended is not asked again.
    // With A, B in the old report and B, A in the new, the first round leaves A and B waiting; in
    // the second the old B meets the waiting B and the new A the waiting A.
    while (!old_ended || !new_ended) {
        std::optional<COMPARED_BLOCK> old_block;
        std::optional<COMPARED_BLOCK> new_block;
        if (!old_ended) {
            old_block = old_report.next_block();
            old_ended = !old_block;
        }
        if (!new_ended) {
            new_block = new_report.next_block();
            new_ended = !new_block;
        }
        if (old_block) {
            select(*old_block, 1.0);
        }
        if (new_block) {
            select(*new_block, m_new_scale);
        }
        // Reports in the same order stay on this path and nothing has to wait. Both sides gave a
        // block, so neither has ended and skipping the flush below loses nothing.
        if (old_block && new_block && old_block->m_name == new_block->m_name) {
            match(*old_block, *new_block);
            continue;
        }
        if (old_block) {
            // The partner may have been read in an earlier round. The queue is served from its
            // front, so waiting blocks of one name are used in the order read. An emptied queue is
            // erased at once: a name that is found must have a block, or front() would be
            // undefined.
            auto waiting = m_waiting_new.find(old_block->m_name);
            if (waiting != m_waiting_new.end()) {
                match(*old_block, waiting->second.front());
                waiting->second.pop_front();
                if (waiting->second.empty()) {
                    m_waiting_new.erase(waiting);
                }
            } else if (new_ended) {
                // The new report can bring no partner any more, so the block is settled now
                // instead of waiting.
                removed(*old_block);
            } else {
                // std::move is only a cast here; the block gives up its contents inside push_back,
                // after its name has served as the key.
                m_waiting_old[old_block->m_name].push_back(std::move(*old_block));
            }
        }
        if (new_block) {
            auto waiting = m_waiting_old.find(new_block->m_name);
            if (waiting != m_waiting_old.end()) {
                match(waiting->second.front(), *new_block);
                waiting->second.pop_front();
                if (waiting->second.empty()) {
                    m_waiting_old.erase(waiting);
                }
            } else if (old_ended) {
                added(*new_block);
            } else {
                m_waiting_new[new_block->m_name].push_back(std::move(*new_block));
            }
        }
        // What waits for a report that has ended waits for nothing.
        if (new_ended) {
            for (auto& [name, blocks] : m_waiting_old) {
                for (const COMPARED_BLOCK& block : blocks) {
                    removed(block);
                }
            }
            m_waiting_old.clear();
        }
        // New blocks are kept as long as the old report goes on, even when the new one has ended,
        // since a partner may still come.
        if (old_ended) {
            for (auto& [name, blocks] : m_waiting_new) {
                for (const COMPARED_BLOCK& block : blocks) {
                    added(block);
                }
            }
            m_waiting_new.clear();
        }
    }
    // Checked after the loop because only then has every element been seen. With a summary on
    // either side the check is left out, since a summary is compared by its sums.
    if (!m_options.m_instances.empty() && !m_any_selected && !old_report.is_summary() &&
        !new_report.is_summary()) {
        throw std::invalid_argument(
            fmt::format("--instance {}: selects no element of either report",
                        fmt::join(m_options.m_instances, ", ")));
    }

    // Fills in what the readers know of their reports. The error and overflow counts of a side
    // were gathered by add_to_sums during the loop and must not be reset here.
    for (auto [side, report] :
         {std::pair(&m_result.m_old, &old_report), std::pair(&m_result.m_new, &new_report)}) {
        side->m_name = report->name();
        side->m_format_version = report->format_version();
        side->m_power_unit = report->power_unit();
        side->m_summary = report->is_summary();
        side->m_elements = report->elements();
    }
    // The old report sets the unit of the result; m_new_scale has the task of bringing the new
    // powers to it.
    m_result.m_power_unit = old_report.power_unit();
    if (old_report.is_summary() || new_report.is_summary()) {
        // Must come before the sums are moved out below, since totals_only still reads m_classes
        // and m_levels. The kept blocks and elements are not released on this path, so those lists
        // stay empty in the result.
        totals_only(old_report, new_report);
        return std::move(m_result);
    }
    for (auto& [rail, total] : m_rails) {
        m_result.m_rails.push_back(std::move(total));
    }
    for (auto& [name, total] : m_classes) {
        m_result.m_classes.push_back(std::move(total));
    }
    m_result.m_levels.assign(std::make_move_iterator(m_levels.begin()),
                             std::make_move_iterator(m_levels.end()));
    // The sums were moved from and m_level_at holds positions in m_levels, so the two are cleared
    // together.
    m_levels.clear();
    m_level_at.clear();
    finish_totals(m_result.m_rails);
    finish_totals(m_result.m_classes);
    finish_totals(m_result.m_levels);
    // The total stands in no list, so finish_totals does not reach it and its flag is set here.
    m_result.m_total.m_differs = sums_differ(m_result.m_total, m_options.m_tolerance);
    m_result.m_blocks = m_blocks.release();
    m_result.m_elements = m_elements.release();
    return std::move(m_result);
}

void REPORT_COMPARISON::totals_only(const REPORT_READER& old_report,
                                    const REPORT_READER& new_report)
{
    m_result.m_totals_only = true;
    // Counts from elements have no counterpart in a summary. Clearing them, and the errors, makes
    // differs() rest on the sums alone.
    m_result.m_counts = CHANGE_COUNTS();
    m_result.m_errors.clear();
    m_result.m_total = TOTAL_CHANGE{"total"};
    // Each sum counts a side once, as there: the counts of a summary and of
    // a report are not alike.
    const auto add_sum = [&](TOTAL_CHANGE& total, bool is_new, std::optional<double> before,
                             std::optional<double> after) {
        const double scale = is_new ? m_new_scale : 1.0;
        (is_new ? total.m_new_elements : total.m_old_elements) = 1;
        add(total, is_new, before.value_or(0.0) * scale,
            after ? std::optional<double>(*after * scale) : std::nullopt);
    };
    // Keyed by rail or name so that both sides meet in one entry: whichever report comes first
    // creates it, and the other fills its own half.
    std::map<std::int32_t, TOTAL_CHANGE> rails;
    std::map<std::string, TOTAL_CHANGE> classes;
    std::map<std::string, TOTAL_CHANGE> levels;
    for (auto [report, is_new] : {std::pair(&old_report, false), std::pair(&new_report, true)}) {
        for (const COMPARED_TOTAL& total : report->totals()) {
            TOTAL_CHANGE& rail = rails[total.m_rail];
            rail.m_name = std::to_string(total.m_rail);
            add_sum(rail, is_new, total.m_before, total.m_after);
            add_sum(m_result.m_total, is_new, total.m_before, total.m_after);
        }
        // A summary gives its sums; a report's come from its elements,
        // read already.
        if (report->is_summary()) {
            for (const COMPARED_SUM& sum : report->class_sums()) {
                classes[sum.m_name].m_name = sum.m_name;
                add_sum(classes[sum.m_name], is_new, sum.m_before, sum.m_after);
            }
            for (const COMPARED_SUM& sum : report->level_sums()) {
                // The sums made from elements stop at m_depth, so deeper levels of a summary would
                // find no partner.
                if (sum.m_depth <= m_options.m_depth) {
                    levels[sum.m_name].m_name = sum.m_name;
                    add_sum(levels[sum.m_name], is_new, sum.m_before, sum.m_after);
                }
            }
            continue;
        }
        // A copy: clang 14 refuses a structured binding captured in C++17.
        const bool new_side = is_new;
        const auto add_report_sum = [&](TOTAL_CHANGE& sum, const TOTAL_CHANGE& total) {
            add_sum(sum, new_side, new_side ? total.m_new_before : total.m_old_before,
                    new_side ? total.m_new_after : total.m_old_after);
        };
        for (const auto& [name, total] : m_classes) {
            TOTAL_CHANGE& sum = classes[name];
            sum.m_name = name;
            add_report_sum(sum, total);
        }
        for (const TOTAL_CHANGE& total : m_levels) {
            const std::string name = total.m_name.text();
            TOTAL_CHANGE& sum = levels[name];
            sum.m_name = name;
            add_report_sum(sum, total);
        }
    }
    // A summary lists every class, a report those it has elements of: a sum
    // missing on one side is a sum of nothing.
    for (auto& [rail, total] : rails) {
        total.m_old_elements = total.m_new_elements = 1;
        m_result.m_rails.push_back(std::move(total));
    }
    for (auto& [name, total] : classes) {
        total.m_old_elements = total.m_new_elements = 1;
        m_result.m_classes.push_back(std::move(total));
    }
    // A summary lists the heaviest levels only: a level is compared where
    // both sides list it.
    for (auto& [name, total] : levels) {
        // A count is still 0 on a side that never gave this level a sum. The rails and classes
        // above had both counts set to 1 instead, which keeps them in the list.
        if (total.m_old_elements != 0 && total.m_new_elements != 0) {
            m_result.m_levels.push_back(std::move(total));
        }
    }
    finish_totals(m_result.m_rails);
    finish_totals(m_result.m_classes);
    finish_totals(m_result.m_levels);
    m_result.m_total.m_differs = sums_differ(m_result.m_total, m_options.m_tolerance);
}

// Call it once the sums are complete: the flags are worked out from the final values, and the
// order from the size of the change.
void REPORT_COMPARISON::finish_totals(std::vector<TOTAL_CHANGE>& totals) const
{
    for (TOTAL_CHANGE& total : totals) {
        total.m_differs = sums_differ(total, m_options.m_tolerance);
    }
    std::sort(totals.begin(), totals.end(), BY_CHANGE());
}

// Finds the sum of a path or starts one. Two paths can share a hash, so every candidate's text is
// compared before it is taken.
TOTAL_CHANGE& REPORT_COMPARISON::level(std::string_view path)
{
    const std::size_t hash = std::hash<std::string_view>()(path);
    const auto [first, last] = m_level_at.equal_range(hash);
    for (auto candidate = first; candidate != last; ++candidate) {
        if (m_levels[candidate->second].m_name.equals(path)) {
            return m_levels[candidate->second];
        }
    }
    // The position is noted before the sum is appended, when size() is still the index the new sum
    // will get. In the other order it would point one past it.
    m_level_at.emplace(hash, m_levels.size());
    return m_levels.emplace_back(TOTAL_CHANGE{m_long_texts->keep(path)});
}

// Adds one element to each sum it belongs to: its levels, class, block, rails and the total. Only
// the side named by is_new is touched, so it has to run once for each element of either report.
void REPORT_COMPARISON::add_to_sums(const COMPARED_ELEMENT& element, bool is_new,
                                    TOTAL_CHANGE& block)
{
    TOTAL_CHANGE& element_class = m_classes[element.m_class];
    element_class.m_name = element.m_class;
    // The levels of the path that the sums go down to: "top", "top/hssi".
    std::vector<TOTAL_CHANGE*> levels;
    const std::string& path = element.m_instance_path;
    // For "top/hssi/rx" and depth 2 the first search stops at 3, giving "top", and the second
    // starts at 4 and stops at 8, giving "top/hssi". The + 1 steps over the slash just found,
    // which would be found again otherwise. Without a further slash min() turns npos into the
    // length and the loop ends; an empty path has no levels.
    for (std::size_t end = 0, depth = 0;
         depth < static_cast<std::size_t>(m_options.m_depth) && end < path.size(); ++depth) {
        end = std::min(path.find('/', end + (depth == 0 ? 0 : 1)), path.size());
        // The address is held while later calls may append to m_levels, so that container must
        // leave its elements in place when it grows.
        levels.push_back(&level(std::string_view(path).substr(0, end)));
    }
    // Counted before the powers are looked at, so an element without any completed power still
    // shows in the counts.
    for (TOTAL_CHANGE* total : levels) {
        count(*total, is_new);
    }
    count(element_class, is_new);
    count(block, is_new);
    count(m_result.m_total, is_new);
    // Summed as the report sums them: the powers whose scaling completed,
    // each element's first, so that a sum equals the report's to the bit.
    double element_before = 0.0;
    double element_after = 0.0;
    for (const COMPARED_POWER& power : element.m_power) {
        TOTAL_CHANGE& rail = m_rails[power.m_rail];
        if (rail.m_name.empty()) {
            rail.m_name = std::to_string(power.m_rail);
        }
        // Rails count power entries rather than elements: an element with two entries on a rail
        // adds 2. An entry without an after is counted too, though its before stays out of the
        // sums.
        count(rail, is_new);
        if (!power.m_after) {
            continue;
        }
        add(rail, is_new, power.m_before, power.m_after);
        element_before += power.m_before;
        element_after += *power.m_after;
    }
    // The subtotal is added, not each power, because rounding depends on the grouping: (0.1 + 0.2)
    // + 0.3 and 0.1 + (0.2 + 0.3) differ in the last bit of a double.
    for (TOTAL_CHANGE* total : levels) {
        add(*total, is_new, element_before, element_after);
    }
    add(element_class, is_new, element_before, element_after);
    add(block, is_new, element_before, element_after);
    add(m_result.m_total, is_new, element_before, element_after);
    if (element.m_internal_error) {
        ++(is_new ? m_result.m_new : m_result.m_old).m_internal_errors;
    }
    // Counted by power entry, so an element can add more than one overflow.
    for (const COMPARED_POWER& power : element.m_power) {
        if (power.m_state == "overflow") {
            ++(is_new ? m_result.m_new : m_result.m_old).m_overflows;
        }
    }
}

// Adds all elements of both blocks to the sums first, then pairs them. The pairing decides only
// which single changes are recorded and has no effect on the sums.
void REPORT_COMPARISON::match(const COMPARED_BLOCK& old_block, const COMPARED_BLOCK& new_block)
{
    TOTAL_CHANGE block{old_block.m_name};
    for (const COMPARED_ELEMENT& element : old_block.m_elements) {
        add_to_sums(element, false, block);
    }
    for (const COMPARED_ELEMENT& element : new_block.m_elements) {
        add_to_sums(element, true, block);
    }
    // The n-th element of a path and kind in one block is the n-th of that
    // path and kind in the other.
    std::vector<bool> taken(new_block.m_elements.size(), false);
    // Every element before this index is taken, so blocks in the same order find each partner at
    // the first try. For old X, Y, X and new X, X, Y the first X takes 0, Y skips 1 and takes 2,
    // and the second X takes 1, after which the index moves on to 3.
    std::size_t first_free = 0;
    for (const COMPARED_ELEMENT& old_element : old_block.m_elements) {
        bool found = false;
        for (std::size_t at = first_free; at < new_block.m_elements.size(); ++at) {
            const COMPARED_ELEMENT& new_element = new_block.m_elements[at];
            if (taken[at] || new_element.m_kind != old_element.m_kind ||
                new_element.m_instance_path != old_element.m_instance_path) {
                continue;
            }
            taken[at] = true;
            found = true;
            compare_elements(old_block.m_name, old_element, new_element);
            break;
        }
        while (first_free < taken.size() && taken[first_free]) {
            ++first_free;
        }
        if (!found) {
            count_element_change(
                lone_element(ELEMENT_CHANGE_KIND::REMOVED, old_block.m_name, old_element));
        }
    }
    // What no old element claimed exists only on the new side. These follow the removed ones in
    // the order of changes.
    for (std::size_t at = 0; at < new_block.m_elements.size(); ++at) {
        if (!taken[at]) {
            count_element_change(lone_element(ELEMENT_CHANGE_KIND::ADDED, new_block.m_name,
                                              new_block.m_elements[at]));
        }
    }
    count_block_change(std::move(block));
}

// Only the old half of each sum is filled, so the whole power of the block shows as a loss. A
// block without elements leaves no trace.
void REPORT_COMPARISON::removed(const COMPARED_BLOCK& old_block)
{
    TOTAL_CHANGE block{old_block.m_name};
    for (const COMPARED_ELEMENT& element : old_block.m_elements) {
        add_to_sums(element, false, block);
        count_element_change(lone_element(ELEMENT_CHANGE_KIND::REMOVED, old_block.m_name, element));
    }
    count_block_change(std::move(block));
}

void REPORT_COMPARISON::added(const COMPARED_BLOCK& new_block)
{
    TOTAL_CHANGE block{new_block.m_name};
    for (const COMPARED_ELEMENT& element : new_block.m_elements) {
        add_to_sums(element, true, block);
        count_element_change(lone_element(ELEMENT_CHANGE_KIND::ADDED, new_block.m_name, element));
    }
    count_block_change(std::move(block));
}

// The count goes up for every block that differs, while m_blocks was set up with the limit m_top;
// the text output uses the count to tell how many it does not list.
void REPORT_COMPARISON::count_block_change(TOTAL_CHANGE block)
{
    if (block.m_old_elements + block.m_new_elements == 0) {
        return;
    }
    block.m_differs = sums_differ(block, m_options.m_tolerance);
    if (block.m_differs) {
        ++m_result.m_counts.m_blocks_changed;
        m_blocks.add(std::move(block));
    }
}

// Builds the change and also counts it as added or removed, so call it exactly once per element.
// Only the half that exists is filled.
ELEMENT_CHANGE REPORT_COMPARISON::lone_element(ELEMENT_CHANGE_KIND kind, const std::string& block,
                                               const COMPARED_ELEMENT& element)
{
    const bool is_new = kind == ELEMENT_CHANGE_KIND::ADDED;
    ELEMENT_CHANGE change;
    change.m_kind = kind;
    change.m_block = block;
    change.m_instance_path = element.m_instance_path;
    change.m_class = element.m_class;
    change.m_role = element.m_role;
    change.m_element_kind = element.m_kind;
    (is_new ? change.m_new_status : change.m_old_status) = element.m_status;
    (is_new ? change.m_new_error : change.m_old_error) = element.m_internal_error;
    for (const COMPARED_POWER& power : element.m_power) {
        POWER_CHANGE& entry = change.m_power.emplace_back();
        entry.m_rail = power.m_rail;
        (is_new ? entry.m_new : entry.m_old) = power;
        entry.m_differs = true;
        // The entries add up here, so an element with after powers of 2 and 3 weighs 5. For a
        // matched element compare_elements takes the largest entry instead.
        change.m_magnitude += power_magnitude(entry);
    }
    for (const auto& [name, value] : element.m_entries) {
        ENTRY_CHANGE& entry = change.m_entries.emplace_back();
        entry.m_name = name;
        (is_new ? entry.m_new : entry.m_old) = value;
    }
    ++(is_new ? m_result.m_counts.m_added : m_result.m_counts.m_removed);
    return change;
}

// Counts the pair as matched in any case, but records a change only if the status, a power, a
// report entry or the error differs. All power entries are gathered, equal ones too, so that the
// output can show a changed element whole.
void REPORT_COMPARISON::compare_elements(const std::string& block,
                                         const COMPARED_ELEMENT& old_element,
                                         const COMPARED_ELEMENT& new_element)
{
    ++m_result.m_counts.m_matched;
    const TOLERANCE& tolerance = m_options.m_tolerance;
    ELEMENT_CHANGE change;
    bool differs = old_element.m_status != new_element.m_status;
    // The n-th entry of a rail is the n-th of that rail on the other side.
    std::vector<bool> taken(new_element.m_power.size(), false);
    for (const COMPARED_POWER& old_power : old_element.m_power) {
        POWER_CHANGE& entry = change.m_power.emplace_back();
        entry.m_rail = old_power.m_rail;
        entry.m_old = old_power;
        for (std::size_t at = 0; at < new_element.m_power.size(); ++at) {
            if (!taken[at] && new_element.m_power[at].m_rail == old_power.m_rail) {
                taken[at] = true;
                entry.m_new = new_element.m_power[at];
                break;
            }
        }
        // The test for a missing partner must stay first, since the others dereference it. The
        // state has to be equal exactly; the powers may differ within the tolerance.
        entry.m_differs = !entry.m_new || entry.m_new->m_state != old_power.m_state ||
                          tolerance.differs(old_power.m_before, entry.m_new->m_before) ||
                          tolerance.differs(old_power.m_after, entry.m_new->m_after);
    }
    // Entries no old one claimed were gained by the new element, and count as a difference
    // whatever their size.
    for (std::size_t at = 0; at < new_element.m_power.size(); ++at) {
        if (!taken[at]) {
            POWER_CHANGE& entry = change.m_power.emplace_back();
            entry.m_rail = new_element.m_power[at].m_rail;
            entry.m_new = new_element.m_power[at];
            entry.m_differs = true;
        }
    }
    // The magnitude is the largest among the differing entries; changes within the tolerance do
    // not raise it. An element that differs only in status, report entries or error gets nothing
    // from this loop.
    for (const POWER_CHANGE& entry : change.m_power) {
        if (entry.m_differs) {
            differs = true;
            change.m_magnitude = std::max(change.m_magnitude, power_magnitude(entry));
        }
    }
    change.m_entries = entry_changes(old_element, new_element);
    if (!change.m_entries.empty()) {
        differs = true;
        // Counts elements, not entries: one with three changed entries adds 1.
        ++m_result.m_counts.m_entries_changed;
    }
    // Both errors must be in place before error_changed() is asked, as it judges by them.
    change.m_old_error = old_element.m_internal_error;
    change.m_new_error = new_element.m_internal_error;
    differs = differs || change.error_changed();
    if (!differs) {
        return;
    }
    change.m_kind = ELEMENT_CHANGE_KIND::CHANGED;
    change.m_block = block;
    // Path and kind are the same on both sides, or the two would not have been paired. Class and
    // role are not part of the pairing; the new side's are shown.
    change.m_instance_path = new_element.m_instance_path;
    change.m_class = new_element.m_class;
    change.m_role = new_element.m_role;
    change.m_element_kind = new_element.m_kind;
    change.m_old_status = old_element.m_status;
    change.m_new_status = new_element.m_status;
    ++m_result.m_counts.m_changed;
    count_element_change(std::move(change));
}

// Every recorded change, whether of a matched or a lone element, passes through here once and gets
// the next number in the order found.
void REPORT_COMPARISON::count_element_change(ELEMENT_CHANGE change)
{
    change.m_order = m_order++;
    if (change.error_changed()) {
        CHANGE_COUNTS& counts = m_result.m_counts;
        // An error change has an error on at least one side, so no old one means it appeared and
        // no new one that it went away. An added element with an error therefore counts as an
        // error that appeared.
        ++(!change.m_old_error   ? counts.m_errors_appeared
           : !change.m_new_error ? counts.m_errors_gone
                                 : counts.m_errors_changed);
        // Keeps the first m_top in the order found, while the counts above go on. The change is
        // copied because the original is moved into m_elements below.
        if (m_result.m_errors.size() < m_options.m_top) {
            m_result.m_errors.push_back(change);
        }
    }
    m_elements.add(std::move(change));
}

} // namespace pe_kv_host
