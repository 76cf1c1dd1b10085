/*
 * Turns a finished report model into the heading and tables that the text and HTML writers render.
 * Builder functions each read the model and return one table, and the PEOPLE_SUMMARY constructor
 * calls them in the order a report shows them, leaving out tables that would have nothing to say.
 * The tables of power share one helper that makes both their headings and their cells, so the two
 * stay in step, and a row of another width is refused with an exception. Texts that come from the
 * design travel as foreign pieces, apart from the program's own words, so that a writer knows what
 * to escape.
 */
#include "reference_host/report/people_summary.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "reference_host/report/hierarchy_cut.h"

namespace pe_kv_host {

namespace {

// The unit is shown either way, and the words after it tell whether it was given or is a default:
// unit_text("mW", false) gives "mW, assumed: the design declares none".
std::string unit_text(const char* unit, bool declared)
{
    return fmt::format("{}, {}", unit,
                       declared ? "as the design declares" : "assumed: the design declares none");
}

// A count becomes a string here because a SUMMARY_CELL is built from a std::string, not from a
// number.
std::string count_text(std::size_t count)
{
    return std::to_string(count);
}

// The columns of a table of power sums, after those that name the row: the
// counts of powers left out appear only in a run that left some out.
class POWER_COLUMNS
{
public:
    // Keeps references to the number formatter and to the model's total, so both must outlive it.
    // The two flags come from the total of the whole run and not from a table's own rows: every
    // table made with this object then has the same optional columns, even where its own counts
    // are all zero.
    POWER_COLUMNS(const REPORT_MODEL& model, const READABLE_NUMBERS& numbers, bool change)
        : m_numbers(numbers), m_total(model.total()), m_change(change),
          m_left_out(model.total().m_left_out != 0), m_overflowed(model.total().m_overflowed != 0)
    {}

    // Appends the power columns to the ones that name a row. The order here must match that of
    // cells() and element_cells(), since a cell belongs to a column only by its position. With two
    // naming columns, the change column and nothing left out, a table has six: the two, then
    // before, after, change and share.
    std::vector<SUMMARY_COLUMN> columns(std::vector<SUMMARY_COLUMN> naming) const
    {
        if (m_left_out) {
            naming.push_back({"left out", true});
        }
        if (m_overflowed) {
            naming.push_back({"overflowed", true});
        }
        naming.push_back({"before", true});
        naming.push_back({"after", true});
        if (m_change) {
            naming.push_back({"change", true});
        }
        naming.push_back({"share", true});
        return naming;
    }

    // Cells for a row that sums powers, to go under the headings of columns(): the naming cells
    // passed in must be as many as the naming columns passed there.
    std::vector<SUMMARY_CELL> cells(std::vector<SUMMARY_CELL> naming,
                                    const POWER_TOTAL& power) const
    {
        if (m_left_out) {
            naming.emplace_back(count_text(power.m_left_out));
        }
        if (m_overflowed) {
            naming.emplace_back(count_text(power.m_overflowed));
        }
        naming.emplace_back(m_numbers.power(power.m_before));
        naming.emplace_back(m_numbers.power(power.m_after));
        if (m_change) {
            naming.emplace_back(m_numbers.change(power.m_after - power.m_before, power.m_before));
        }
        // The share is of the run's power after the scaling, whatever the table: the rows of a
        // table that shows a part of the run need not add up to the whole.
        naming.emplace_back(m_numbers.share(power.m_after, m_total.m_after));
        return naming;
    }

    // The same for one element: its before is known even where its after
    // is not, which says why it is missing.
    std::vector<SUMMARY_CELL> element_cells(std::vector<SUMMARY_CELL> naming,
                                            const POWER_TOTAL& power) const
    {
        if (m_left_out) {
            naming.emplace_back(count_text(power.m_left_out));
        }
        if (m_overflowed) {
            naming.emplace_back(count_text(power.m_overflowed));
        }
        // Reads m_known_before, where cells() reads m_before, so that an element whose scaling did
        // not complete still shows what it started from.
        naming.emplace_back(m_numbers.power(power.m_known_before));
        const bool after_known = power.m_left_out == 0 && power.m_overflowed == 0;
        // Overflow is tested first: an element with one power overflowed and another left out
        // shows "overflow", not "not scaled".
        naming.emplace_back(power.m_overflowed != 0 ? std::string("overflow")
                            : power.m_left_out != 0 ? std::string("not scaled")
                                                    : m_numbers.power(power.m_after));
        // Change and share both need the power after the scaling. Without it a dash fills each
        // place, so that the row keeps as many cells as the table has columns.
        if (m_change) {
            naming.emplace_back(
                after_known ? m_numbers.change(power.m_after - power.m_before, power.m_before)
                            : std::string("-"));
        }
        naming.emplace_back(after_known ? m_numbers.share(power.m_after, m_total.m_after)
                                        : std::string("-"));
        return naming;
    }

private:
    const READABLE_NUMBERS& m_numbers;
    // The whole that each share is taken of.
    const POWER_TOTAL& m_total;
    // Whether the change column is shown: the tables by rail, class, level and selection have it,
    // those by block and by element do not.
    bool m_change;
    bool m_left_out;
    bool m_overflowed;
};

// Builds the labelled lines above the tables. The description and the what-if line appear only
// when there is something to put in them; the others are there in every run.
SUMMARY_HEADING heading_of(const REPORT_MODEL& model)
{
    const REPORT_HEADING& heading = model.heading();
    SUMMARY_HEADING summary{
        fmt::format("pe-kv-host {}", program_version()), heading.m_design_file, {}};
    // The file name is foreign text, as the description is: it comes from outside the program, so
    // a writer must escape it.
    summary.m_lines.push_back({"design", SUMMARY_CELL::foreign(heading.m_design_file)});
    if (heading.m_description) {
        summary.m_lines.push_back({"description", SUMMARY_CELL::foreign(*heading.m_description)});
    }
    const DESIGN_UNITS& units = heading.m_units;
    // units.power() yields a unit whether or not the design declares one; only the optional behind
    // it tells the two cases apart. The voltage unit works the same way.
    summary.m_lines.push_back(
        {"power unit", unit_text(unit_name(units.power()), units.m_power.has_value())});
    summary.m_lines.push_back(
        {"voltage unit", unit_text(unit_name(units.voltage()), units.m_voltage.has_value())});
    // Overrides are written as the options that set them, in the design's voltage unit. With a
    // unit named V, a VID max of 1.1 and rail 3 at 0.9, the line reads "--vid-max 1.1 V, --supply
    // 3=0.9 V, in place of the design's".
    if (const WHAT_IF& what_if = heading.m_what_if; !what_if.empty()) {
        std::vector<std::string> overrides;
        if (what_if.m_vid_max) {
            overrides.push_back(
                fmt::format("--vid-max {} {}", *what_if.m_vid_max, unit_name(units.voltage())));
        }
        for (const auto& [rail, voltage] : what_if.m_supplies) {
            overrides.push_back(
                fmt::format("--supply {}={} {}", rail, voltage, unit_name(units.voltage())));
        }
        summary.m_lines.push_back(
            {"what-if", fmt::format("{}, in place of the design's", fmt::join(overrides, ", "))});
    }
    // The literal is wrapped in std::string because a cell converts from std::string only: a bare
    // literal would need two user-defined conversions in a row, which the language does not make
    // by itself.
    summary.m_lines.push_back(
        {"powers", std::string("dynamic power only, per rail as the design gives it, before and "
                               "after the VID-max scaling")});
    summary.m_lines.push_back(
        {"toggle rates", std::string("transitions per second (tr/s), twice the clock frequency")});
    summary.m_lines.push_back(
        {"elements", fmt::format("{} in {}", model.element_count(),
                                 plural(model.block_count(), "block", "blocks"))});
    return summary;
}

// One row for each element class and one column for each status, after the class name and its
// count. Both loops over the statuses run in the same order, which keeps each count under its
// heading.
SUMMARY_TABLE counts_table(const REPORT_MODEL& model)
{
    SUMMARY_TABLE table{"counts", "Elements by class and status", {{"class"}, {"elements", true}}};
    // Statuses are made by casting an index, so the enumerators must run from 0 to
    // ELEMENT_STATUS_COUNT - 1 without a gap.
    for (std::size_t status = 0; status < ELEMENT_STATUS_COUNT; ++status) {
        table.m_columns.push_back({status_text(ELEMENT_STATUS(status)), true});
    }
    for (const ELEMENT_CLASS_INFO& info : element_classes()) {
        std::vector<SUMMARY_CELL> row{std::string(info.m_name),
                                      count_text(model.count(info.m_class))};
        for (std::size_t status = 0; status < ELEMENT_STATUS_COUNT; ++status) {
            row.emplace_back(count_text(model.count(info.m_class, ELEMENT_STATUS(status))));
        }
        table.add_row(std::move(row));
    }
    // The totals are asked of the model, not added up from the rows above.
    std::vector<SUMMARY_CELL> total{std::string("total"), count_text(model.element_count())};
    for (std::size_t status = 0; status < ELEMENT_STATUS_COUNT; ++status) {
        total.emplace_back(count_text(model.count(ELEMENT_STATUS(status))));
    }
    table.add_row(std::move(total), SUMMARY_ROW_KIND::TOTAL);
    return table;
}

// What the sums leave out, if anything: a total that leaves a power out
// says so.
std::vector<SUMMARY_NOTE> left_out_notes(const POWER_TOTAL& total)
{
    std::vector<SUMMARY_NOTE> notes;
    if (total.m_left_out != 0) {
        notes.push_back({fmt::format("The sums leave out {} whose scaling did not complete: "
                                     "their element reported an internal error, or was skipped "
                                     "after one, before its scaling.",
                                     plural(total.m_left_out, "power", "powers")),
                         true});
    }
    if (total.m_overflowed != 0) {
        notes.push_back({fmt::format("The sums leave out {} whose scaling overflowed: beyond the "
                                     "range of a double.",
                                     plural(total.m_overflowed, "power", "powers")),
                         true});
    }
    // Apart from the overflowed powers counted above: each power may fit a double while their sum
    // does not, as with 1e308 and 1e308.
    if (total.sum_overflowed()) {
        notes.push_back({"A sum shown as overflow is beyond the range of a double.", true});
    }
    return notes;
}

// Which rails a table shows: a design may give as many rails as elements,
// and beyond a screen's worth the highest after the scaling are shown, in
// rail order, and the others summed on one row.
std::vector<bool> shown_rails(const std::vector<RAIL_TOTAL>& rails)
{
    // Up to SUMMARY_RAIL_LIMIT rails, all stay shown and nothing is ranked. The flags are by
    // position in `rails`, so a caller that walks the rails in order keeps that order whatever the
    // ranking was.
    std::vector<bool> shown(rails.size(), true);
    if (rails.size() > SUMMARY_RAIL_LIMIT) {
        std::vector<std::size_t> order(rails.size());
        for (std::size_t at = 0; at < order.size(); ++at) {
            order[at] = at;
        }
        // Only the split matters, not the order on either side of it, so a partial selection does
        // in place of a full sort. It ranks positions and leaves the rails themselves where they
        // are.
        std::nth_element(order.begin(), order.begin() + SUMMARY_RAIL_LIMIT, order.end(),
                         [&](std::size_t left, std::size_t right) {
                             // Equal powers are ranked by position, so the choice does not depend
                             // on how the algorithm moves them, and two tables made from the same
                             // rails show the same ones. Of 41 rails with equal power, the last is
                             // the one left out.
                             return rails[left].m_power.m_after > rails[right].m_power.m_after ||
                                    (rails[left].m_power.m_after == rails[right].m_power.m_after &&
                                     left < right);
                         });
        // Everything from the limit on lost the ranking; order[at] leads back to the rail's own
        // position. With 42 rails, two flags are cleared here.
        for (std::size_t at = SUMMARY_RAIL_LIMIT; at < order.size(); ++at) {
            shown[order[at]] = false;
        }
    }
    return shown;
}

// One row for each shown rail, then one for the others together, then the total. The optional name
// column has to be matched by a cell in all three kinds of row.
SUMMARY_TABLE rails_table(const REPORT_MODEL& model, const POWER_COLUMNS& power)
{
    // A column of names only where the design names its rails.
    const RAIL_NAMES& names = model.heading().m_rail_names;
    std::vector<SUMMARY_COLUMN> naming{{"rail", true}};
    if (!names.empty()) {
        naming.emplace_back("name");
    }
    naming.emplace_back("elements", true);
    SUMMARY_TABLE table{"rails", "Dynamic power per rail, before and after the VID-max scaling",
                        power.columns(std::move(naming))};
    table.m_empty = "none: no element gives a power";
    // Without a rail the table is returned with no row, not even a total, so that m_empty is said
    // in its place.
    if (model.rail_totals().empty()) {
        return table;
    }
    const std::vector<RAIL_TOTAL>& rails = model.rail_totals();
    const std::vector<bool> shown = shown_rails(rails);
    POWER_TOTAL others;
    std::size_t other_rails = 0;
    for (std::size_t at = 0; at < rails.size(); ++at) {
        const RAIL_TOTAL& rail = rails[at];
        if (!shown[at]) {
            // A rail that is not shown still counts: its power goes to the row of the others, so
            // that the rows account for every rail.
            others.add(rail.m_power);
            ++other_rails;
            continue;
        }
        std::vector<SUMMARY_CELL> cells{std::to_string(rail.m_rail)};
        if (!names.empty()) {
            // A linear search, made only for shown rails and so at most SUMMARY_RAIL_LIMIT times.
            // If a rail is named twice, the first name is taken.
            const auto named = std::find_if(names.begin(), names.end(), [&rail](const auto& name) {
                return name.first == rail.m_rail;
            });
            cells.push_back(named != names.end()
                                ? SUMMARY_CELL::foreign(named->second, SHOWN_NAME_LIMIT)
                                : SUMMARY_CELL(std::string("-")));
        }
        cells.emplace_back(count_text(rail.m_power.m_elements));
        table.add_row(power.cells(std::move(cells), rail.m_power));
    }
    if (other_rails != 0) {
        std::vector<SUMMARY_CELL> cells{plural(other_rails, "more rail", "more rails")};
        // An empty cell holds the place of the name: without it add_row() would throw.
        if (!names.empty()) {
            cells.emplace_back(std::string());
        }
        cells.emplace_back(count_text(others.m_elements));
        table.add_row(power.cells(std::move(cells), others));
    }
    std::vector<SUMMARY_CELL> total{std::string("total")};
    if (!names.empty()) {
        total.emplace_back(std::string());
    }
    // The total gives no number of elements, but its cell must be there.
    total.emplace_back(std::string());
    // Taken from the model, so it includes the rails summed on one row.
    table.add_row(power.cells(std::move(total), model.total()), SUMMARY_ROW_KIND::TOTAL);
    table.m_notes = left_out_notes(model.total());
    if (model.negative_powers() != 0) {
        table.m_notes.push_back(
            {fmt::format("{} below zero, summed as given: a stored design may hold them, but no "
                         "element draws a negative power.",
                         plural(model.negative_powers(), "power is", "powers are")),
             true});
    }
    return table;
}

// A missing range gives a dash, and a range whose ends are equal gives a single voltage instead of
// the same one twice.
std::string voltage_range(const std::optional<RAIL_VOLTAGES::RANGE>& range, VOLTAGE_UNIT unit,
                          int digits)
{
    if (!range) {
        return "-";
    }
    const std::string low = si_text(range->m_low, unit_exponent(unit), digits, "V");
    if (range->m_low == range->m_high) {
        return low;
    }
    return low + " to " + si_text(range->m_high, unit_exponent(unit), digits, "V");
}

SUMMARY_TABLE voltages_table(const REPORT_MODEL& model, int digits)
{
    const DESIGN_UNITS& units = model.heading().m_units;
    // The design's power unit over its voltage unit, in A.
    const int current_exponent = unit_exponent(units.power()) - unit_exponent(units.voltage());
    // Summed over all the rails, shown or not, as it decides both the extra column and the warning
    // below. Where some rails are not shown, the warning may thus count more powers than the
    // column adds up to.
    std::size_t without_voltage = 0;
    for (const RAIL_TOTAL& rail : model.rail_totals()) {
        without_voltage += rail.m_voltages.m_without_voltage;
    }
    SUMMARY_TABLE table{"rail-voltages",
                        "Voltages and currents per rail",
                        {{"rail", true},
                         {"nominal", true},
                         {"VID max", true},
                         {"current before", true},
                         {"current after", true}}};
    if (without_voltage != 0) {
        table.m_columns.emplace_back("without voltage", true);
    }
    // The same choice as in the table of powers, so the two can be read side by side. Here the
    // other rails get no row of their own: they are simply passed over.
    const std::vector<bool> shown = shown_rails(model.rail_totals());
    for (std::size_t at = 0; at < model.rail_totals().size(); ++at) {
        if (!shown[at]) {
            continue;
        }
        const RAIL_TOTAL& rail = model.rail_totals()[at];
        const RAIL_VOLTAGES& voltages = rail.m_voltages;
        std::vector<SUMMARY_CELL> cells{
            std::to_string(rail.m_rail), voltage_range(voltages.m_nominal, units.voltage(), digits),
            voltage_range(voltages.m_vid_max, units.voltage(), digits),
            si_text(voltages.m_current_before, current_exponent, digits, "A"),
            si_text(voltages.m_current_after, current_exponent, digits, "A")};
        if (without_voltage != 0) {
            cells.emplace_back(count_text(voltages.m_without_voltage));
        }
        table.add_row(std::move(cells));
    }
    table.m_notes.push_back({"A current is power over voltage, summed over the powers: before at "
                             "the nominal voltage, after at the maximum VID voltage of a "
                             "VID-binned element and at the nominal one of another.",
                             false});
    if (without_voltage != 0) {
        table.m_notes.push_back(
            {fmt::format("The currents leave out {} with no positive voltage to divide by.",
                         plural(without_voltage, "power", "powers")),
             true});
    }
    if (model.negative_voltages() != 0) {
        table.m_notes.push_back(
            {fmt::format("{} a voltage below zero: a stored design may hold them, but no rail "
                         "supplies one.",
                         plural(model.negative_voltages(), "power is given", "powers are given")),
             true});
    }
    return table;
}

// Each class has a row, even one without elements. The table takes no notes: those on what the
// sums leave out stand under the table by rail.
SUMMARY_TABLE classes_table(const REPORT_MODEL& model, const POWER_COLUMNS& power)
{
    SUMMARY_TABLE table{"classes", "Dynamic power by class",
                        power.columns({{"class"}, {"elements", true}})};
    for (const ELEMENT_CLASS_INFO& info : element_classes()) {
        table.add_row(power.cells({std::string(info.m_name), count_text(model.count(info.m_class))},
                                  model.class_total(info.m_class)));
    }
    table.add_row(
        power.cells({std::string("total"), count_text(model.element_count())}, model.total()),
        SUMMARY_ROW_KIND::TOTAL);
    return table;
}

// The model hands over its highest blocks already chosen. The title says so only when some are
// missing, as in "highest first: the 20 highest of 135", and the last row sums the others, with an
// empty cell where a class would stand.
SUMMARY_TABLE blocks_table(const REPORT_MODEL& model, const POWER_COLUMNS& power)
{
    const std::vector<BLOCK_TOTAL>& blocks = model.highest_blocks();
    SUMMARY_TABLE table{
        "blocks",
        fmt::format("Dynamic power by block, highest first{}",
                    blocks.size() < model.block_count()
                        ? fmt::format(": the {} highest of {}", blocks.size(), model.block_count())
                        : std::string()),
        power.columns({{"block"}, {"class"}, {"elements", true}})};
    for (const BLOCK_TOTAL& block : blocks) {
        table.add_row(power.cells({SUMMARY_CELL::kept_path(block.m_instance),
                                   std::string(element_class_name(block.m_class)),
                                   count_text(block.m_elements)},
                                  block.m_power));
    }
    const OTHER_BLOCKS& others = model.other_blocks();
    if (others.m_blocks != 0) {
        table.add_row(power.cells({plural(others.m_blocks, "more block", "more blocks"),
                                   std::string(), count_text(others.m_elements)},
                                  others.m_power));
    }
    return table;
}

SUMMARY_TABLE highest_table(const REPORT_MODEL& model, const POWER_COLUMNS& power,
                            KIND_TEXTS& texts, std::size_t top)
{
    const std::vector<ELEMENT_ROW>& rows = model.highest_elements();
    // The model may keep fewer elements than the options ask for. The title, the search for names
    // and the rows all use this smaller number, which also keeps the loop within the list.
    const std::size_t shown = std::min(top, rows.size());
    SUMMARY_TABLE table{"highest",
                        fmt::format("Dynamic power of the {} highest elements{}", shown,
                                    shown < model.element_count()
                                        ? fmt::format(" of {}", model.element_count())
                                        : std::string()),
                        {}};
    // A column of names only where an element has one.
    const bool named = std::any_of(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(shown),
                                   [](const ELEMENT_ROW& row) { return !row.m_name.empty(); });
    std::vector<SUMMARY_COLUMN> naming{{"element", true}, {"class"}, {"kind"}, {"role"}};
    if (named) {
        naming.emplace_back("name");
    }
    naming.emplace_back("status");
    naming.emplace_back("path");
    // The columns are set only now because they depend on whether a shown element has a name; they
    // must be complete before the first row is added.
    table.m_columns = power.columns(std::move(naming));
    for (std::size_t rank = 0; rank < shown; ++rank) {
        const ELEMENT_ROW& row = rows[rank];
        std::vector<SUMMARY_CELL> cells{
            fmt::format("#{}", row.m_id), std::string(element_class_name(row.m_class)),
            SUMMARY_CELL::foreign(texts(row.m_kind)), std::string(role_text(row))};
        if (named) {
            cells.push_back(row.m_name.empty()
                                ? SUMMARY_CELL(std::string("-"))
                                : SUMMARY_CELL::foreign(row.m_name, SHOWN_NAME_LIMIT));
        }
        cells.emplace_back(status_text(row.m_status));
        cells.push_back(SUMMARY_CELL::kept_path(row.m_path));
        // Uses element_cells(), not cells(): a row for a single element can say why its power
        // after the scaling is missing.
        table.add_row(power.element_cells(std::move(cells), row.m_power));
    }
    return table;
}

// The hierarchy, each level's children the heaviest first, as many as the
// options' top, and the rest of them on one line.
SUMMARY_TABLE hierarchy_table(const REPORT_MODEL& model, const POWER_COLUMNS& power,
                              std::size_t top)
{
    const std::vector<HIERARCHY_NODE>& nodes = model.hierarchy();
    SUMMARY_TABLE table{"hierarchy",
                        fmt::format("Dynamic power by hierarchy level, to depth {} (--depth), "
                                    "heaviest first",
                                    model.hierarchy_depth()),
                        power.columns({{"level"}, {"elements", true}})};
    const double total = model.total().m_after;
    // An entry is either a level of the design, with a node, or a line for the children that were
    // cut, without one; m_node tells which.
    for (const HIERARCHY_ENTRY& entry : cut_hierarchy(nodes, top)) {
        // Two spaces for each level below the first: level 1 has none, level 3 has four. Levels
        // count from 1; a level of 0 would wrap around in the unsigned subtraction.
        SUMMARY_CELL name(std::string(2 * (entry.m_level - 1), ' '));
        if (entry.m_node != nullptr) {
            // The path follows the indent as a piece of its own, cut at its start, so that the
            // end, which tells siblings apart, stays readable.
            name.m_pieces.push_back(
                SUMMARY_PIECE::kept(entry.m_node->m_path, SHOWN_NAME_LIMIT, CUT::START));
        } else {
            name.then(plural(entry.m_more, "more level", "more levels"));
            // Cut children with a parent read "3 more levels under" and its path; without a parent
            // the count stands alone.
            if (!entry.m_parent.empty()) {
                name.then(" under ").then_kept(entry.m_parent);
            }
        }
        // The reference points into the table's vector of rows, so it holds only until the next
        // add_row(), which may move them. The fields below are filled within the same turn of the
        // loop.
        SUMMARY_ROW& row = table.add_row(
            power.cells({std::move(name), count_text(entry.m_elements)}, entry.m_power));
        row.m_level = entry.m_level;
        // A line of cut children stands for no single path, so its key stays empty.
        row.m_key = entry.m_node != nullptr ? entry.m_node->m_path : KEPT_TEXT();
        row.m_power = entry.m_power;
        row.m_share = share_of(entry.m_power.m_after, total);
    }
    return table;
}

// The sums of what each --instance pattern selects.
SUMMARY_TABLE selection_table(const REPORT_MODEL& model, const POWER_COLUMNS& power)
{
    SUMMARY_TABLE table{"selection", "Dynamic power that --instance selects",
                        power.columns({{"pattern"}, {"elements", true}})};
    for (const SELECTION_TOTAL& selection : model.selection_totals()) {
        table.add_row(power.cells(
            {SUMMARY_CELL::foreign(selection.m_pattern), count_text(selection.m_elements)},
            selection.m_power));
    }
    // With a single pattern this row would only repeat the one above. It comes from the model and
    // is no sum of the rows: an element that two patterns select would count twice in such a sum.
    if (model.selection_totals().size() > 1) {
        const SELECTION_TOTAL& selected = model.selected_total();
        table.add_row(power.cells({std::string("any of them"), count_text(selected.m_elements)},
                                  selected.m_power),
                      SUMMARY_ROW_KIND::TOTAL);
    }
    return table;
}

// One row for each group of errors, flagged, and one more for the errors that the model holds in
// no group, which have neither a first element nor an operation to show.
SUMMARY_TABLE errors_table(const REPORT_MODEL& model)
{
    SUMMARY_TABLE table{
        "errors",
        fmt::format("Internal errors by check: {}",
                    plural(model.internal_errors(), "element", "elements")),
        {{"elements", true}, {"first", true}, {"operation"}, {"check", false, true}}};
    for (const ERROR_GROUP& group : model.error_groups()) {
        // Reads as "module: file:line: message". Each text from the run is a foreign piece, while
        // the separators and the line number are the program's own words.
        SUMMARY_CELL check = SUMMARY_CELL::foreign(group.m_module);
        check.then(": ")
            .then_foreign(group.m_file)
            .then(fmt::format(":{}: ", group.m_line))
            .then_foreign(group.m_message);
        table.add_row({count_text(group.m_count), fmt::format("#{}", group.m_first_id),
                       std::string(operation_name(group.m_operation)), std::move(check)},
                      SUMMARY_ROW_KIND::FLAGGED);
    }
    if (model.other_errors() != 0) {
        table.add_row({count_text(model.other_errors()), std::string(), std::string(),
                       std::string("other checks")},
                      SUMMARY_ROW_KIND::FLAGGED);
    }
    return table;
}

} // namespace

SUMMARY_PIECE SUMMARY_PIECE::kept(const KEPT_TEXT& text, std::size_t limit, CUT cut)
{
    // A text in memory is passed on whole with its limit, and the cutting is left to the writer.
    if (text.held()) {
        return SUMMARY_PIECE(text.text(), true, limit, cut);
    }
    // Cut already, it is as long as it may be: a writer that shows it with
    // that limit leaves it as it is.
    std::string shown = shown_text(text.text(), limit, cut);
    // Measured before the move: the piece takes its text by value, and within the call below the
    // move could come first and leave nothing to measure.
    const std::size_t length = shown.size();
    return SUMMARY_PIECE(std::move(shown), true, length, cut);
}

// Nothing is cut or escaped here: the limit and the side to cut travel with the text to the
// writer.
SUMMARY_CELL SUMMARY_CELL::foreign(std::string text, std::size_t limit, CUT cut)
{
    SUMMARY_CELL cell;
    cell.m_pieces.emplace_back(std::move(text), true, limit, cut);
    return cell;
}

// The counterpart of path() for a text that the model keeps: the same limit, and the same cut at
// the start.
SUMMARY_CELL SUMMARY_CELL::kept_path(const KEPT_TEXT& text)
{
    SUMMARY_CELL cell;
    cell.m_pieces.push_back(SUMMARY_PIECE::kept(text, SHOWN_NAME_LIMIT, CUT::START));
    return cell;
}

// Each of the then functions appends one piece and returns the cell itself, so that calls can be
// chained; the pieces are shown in the order of the calls.
SUMMARY_CELL& SUMMARY_CELL::then(std::string own)
{
    m_pieces.emplace_back(std::move(own));
    return *this;
}

SUMMARY_CELL& SUMMARY_CELL::then_foreign(std::string text)
{
    m_pieces.emplace_back(std::move(text), true);
    return *this;
}

SUMMARY_CELL& SUMMARY_CELL::then_kept(const KEPT_TEXT& text)
{
    m_pieces.push_back(SUMMARY_PIECE::kept(text));
    return *this;
}

// The check comes before the row is made, so a refused row leaves the table as it was. It compares
// with the columns present now, which is why a builder completes them first. The returned
// reference is good until the next row is added.
SUMMARY_ROW& SUMMARY_TABLE::add_row(std::vector<SUMMARY_CELL> cells, SUMMARY_ROW_KIND kind)
{
    if (cells.size() != m_columns.size()) {
        throw std::logic_error("a summary row of another number of cells than columns");
    }
    SUMMARY_ROW& row = m_rows.emplace_back();
    row.m_cells = std::move(cells);
    row.m_kind = kind;
    return row;
}

// The order of the calls is the order of the report. The column helpers live only in this
// constructor, while the tables they fill hold finished text and outlive them.
PEOPLE_SUMMARY::PEOPLE_SUMMARY(const REPORT_MODEL& model, const REPORT_OPTIONS& options,
                               const READABLE_NUMBERS& numbers, KIND_TEXTS& texts)
    : m_heading(heading_of(model))
{
    m_tables.push_back(counts_table(model));
    const POWER_COLUMNS changes(model, numbers, true);
    // Added even without a rail, since its message then tells the reader that no element gives a
    // power.
    m_tables.push_back(rails_table(model, changes));
    // Without a power there is nothing to split.
    if (!model.rail_totals().empty()) {
        m_tables.push_back(voltages_table(model, options.m_digits));
        m_tables.push_back(classes_table(model, changes));
        // A second set of columns without the change, for the tables by block and by element,
        // which carry more naming columns.
        const POWER_COLUMNS shares(model, numbers, false);
        if (!model.hierarchy().empty()) {
            m_tables.push_back(hierarchy_table(model, changes, options.m_top));
        }
        if (!model.selection_totals().empty()) {
            m_tables.push_back(selection_table(model, changes));
        }
        if (!model.highest_blocks().empty()) {
            m_tables.push_back(blocks_table(model, shares));
        }
        SUMMARY_TABLE highest = highest_table(model, shares, texts, options.m_top);
        // Known only once built: a top of zero, or a model that keeps no element rows, gives no
        // row, and the table is dropped.
        if (!highest.m_rows.empty()) {
            m_tables.push_back(std::move(highest));
        }
    }
    // Outside the test for powers, because errors must be reported even in a run that has no power
    // to show.
    if (model.internal_errors() != 0) {
        m_tables.push_back(errors_table(model));
    }
}

// A linear search over a handful of tables. The pointer leads into this summary's own vector, so
// it must not be used after the summary is gone.
const SUMMARY_TABLE* PEOPLE_SUMMARY::table(const std::string& id) const noexcept
{
    for (const SUMMARY_TABLE& table : m_tables) {
        if (table.m_id == id) {
            return &table;
        }
    }
    return nullptr;
}

std::optional<double> share_of(double part, double whole) noexcept
{
    // A NaN fails isfinite() too, so it gives no share either. A part of zero is a number like any
    // other: share_of(0, 200) is 0, and share_of(25, 200) is 0.125.
    if (whole == 0.0 || !std::isfinite(whole) || !std::isfinite(part)) {
        return std::nullopt;
    }
    return part / whole;
}

// Only a count of exactly 1 takes the first form, so zero reads "0 powers". The forms may carry a
// verb with them, as in "1 power is" and "3 powers are".
std::string plural(std::size_t count, const char* one, const char* more)
{
    return fmt::format("{} {}", count, count == 1 ? one : more);
}

} // namespace pe_kv_host
