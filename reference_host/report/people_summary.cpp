#include "reference_host/report/people_summary.h"

#include <algorithm>

#include <fmt/format.h>

namespace pe_kv_host {

namespace {

std::string unit_text(const char* unit, bool declared)
{
    return fmt::format("{}, {}", unit,
                       declared ? "as the design declares" : "assumed: the design declares none");
}

std::string count_text(std::size_t count)
{
    return std::to_string(count);
}

// The columns of a table of power sums, after those that name the row: the
// counts of powers left out appear only in a run that left some out.
class POWER_COLUMNS
{
public:
    POWER_COLUMNS(const REPORT_MODEL& model, const READABLE_NUMBERS& numbers, bool change)
        : m_numbers(numbers), m_total(model.total()), m_change(change),
          m_left_out(model.total().m_left_out != 0), m_overflowed(model.total().m_overflowed != 0)
    {}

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
            naming.emplace_back(m_numbers.change(power.m_after - power.m_before));
        }
        naming.emplace_back(READABLE_NUMBERS::share(power.m_after, m_total.m_after));
        return naming;
    }

private:
    const READABLE_NUMBERS& m_numbers;
    const POWER_TOTAL& m_total;
    bool m_change;
    bool m_left_out;
    bool m_overflowed;
};

SUMMARY_HEADING heading_of(const REPORT_MODEL& model)
{
    const REPORT_HEADING& heading = model.heading();
    SUMMARY_HEADING summary{
        fmt::format("pe-kv-host {}", program_version()), heading.m_design_file, {}};
    summary.m_lines.push_back({"design", SUMMARY_CELL::foreign(heading.m_design_file)});
    if (heading.m_description) {
        summary.m_lines.push_back({"description", SUMMARY_CELL::foreign(*heading.m_description)});
    }
    const DESIGN_UNITS& units = heading.m_units;
    summary.m_lines.push_back(
        {"power unit", unit_text(unit_name(units.power()), units.m_power.has_value())});
    summary.m_lines.push_back(
        {"voltage unit", unit_text(unit_name(units.voltage()), units.m_voltage.has_value())});
    summary.m_lines.push_back(
        {"toggle rates", std::string("transitions per second (tr/s), twice the clock frequency")});
    summary.m_lines.push_back(
        {"elements", fmt::format("{} in {}", model.element_count(),
                                 plural(model.block_count(), "block", "blocks"))});
    return summary;
}

SUMMARY_TABLE counts_table(const REPORT_MODEL& model)
{
    SUMMARY_TABLE table{"counts", "Elements by class and status", {{"class"}, {"elements", true}}};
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
        notes.push_back({fmt::format("The sums leave out {} whose scaling did not complete: an "
                                     "element that failed, or was skipped, first.",
                                     plural(total.m_left_out, "power", "powers")),
                         true});
    }
    if (total.m_overflowed != 0) {
        notes.push_back({fmt::format("The sums leave out {} whose scaling overflowed: beyond the "
                                     "range of a double.",
                                     plural(total.m_overflowed, "power", "powers")),
                         true});
    }
    if (total.sum_overflowed()) {
        notes.push_back({"A sum shown as overflow is beyond the range of a double.", true});
    }
    return notes;
}

SUMMARY_TABLE rails_table(const REPORT_MODEL& model, const POWER_COLUMNS& power)
{
    SUMMARY_TABLE table{"rails", "Power per rail, before and after the VID-max scaling",
                        power.columns({{"rail", true}, {"elements", true}})};
    table.m_empty = "none: no element gives a power";
    if (model.rail_totals().empty()) {
        return table;
    }
    for (const RAIL_TOTAL& rail : model.rail_totals()) {
        table.add_row(power.cells(
            {std::to_string(rail.m_rail), count_text(rail.m_power.m_elements)}, rail.m_power));
    }
    table.add_row(power.cells({std::string("total"), std::string()}, model.total()),
                  SUMMARY_ROW_KIND::TOTAL);
    table.m_notes = left_out_notes(model.total());
    return table;
}

SUMMARY_TABLE classes_table(const REPORT_MODEL& model, const POWER_COLUMNS& power)
{
    SUMMARY_TABLE table{"classes", "Power by class",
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

SUMMARY_TABLE blocks_table(const REPORT_MODEL& model, const POWER_COLUMNS& power)
{
    const std::vector<BLOCK_TOTAL>& blocks = model.highest_blocks();
    SUMMARY_TABLE table{
        "blocks",
        fmt::format("Power by block, highest first{}",
                    blocks.size() < model.block_count()
                        ? fmt::format(": the {} highest of {}", blocks.size(), model.block_count())
                        : std::string()),
        power.columns({{"block"}, {"class"}, {"elements", true}})};
    for (const BLOCK_TOTAL& block : blocks) {
        table.add_row(power.cells({SUMMARY_CELL::path(block.m_instance),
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
    const std::size_t shown = std::min(top, rows.size());
    SUMMARY_TABLE table{
        "highest",
        fmt::format("The {} highest-power elements{}", shown,
                    shown < model.element_count() ? fmt::format(" of {}", model.element_count())
                                                  : std::string()),
        power.columns({{"element", true}, {"class"}, {"kind"}, {"status"}, {"path"}})};
    for (std::size_t rank = 0; rank < shown; ++rank) {
        const ELEMENT_ROW& row = rows[rank];
        table.add_row(
            power.cells({fmt::format("#{}", row.m_id), std::string(element_class_name(row.m_class)),
                         SUMMARY_CELL::foreign(texts(row.m_kind)),
                         std::string(status_text(row.m_status)), SUMMARY_CELL::path(row.m_path)},
                        row.m_power));
    }
    return table;
}

SUMMARY_TABLE errors_table(const REPORT_MODEL& model)
{
    SUMMARY_TABLE table{
        "errors",
        fmt::format("Internal errors by check: {}",
                    plural(model.internal_errors(), "element", "elements")),
        {{"elements", true}, {"first", true}, {"operation"}, {"check", false, true}}};
    for (const ERROR_GROUP& group : model.error_groups()) {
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

SUMMARY_CELL SUMMARY_CELL::foreign(std::string text, std::size_t limit, CUT cut)
{
    SUMMARY_CELL cell;
    cell.m_pieces.emplace_back(std::move(text), true, limit, cut);
    return cell;
}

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

SUMMARY_ROW& SUMMARY_TABLE::add_row(std::vector<SUMMARY_CELL> cells, SUMMARY_ROW_KIND kind)
{
    if (cells.size() != m_columns.size()) {
        throw std::logic_error("a summary row of another number of cells than columns");
    }
    return m_rows.emplace_back(SUMMARY_ROW{std::move(cells), kind});
}

PEOPLE_SUMMARY::PEOPLE_SUMMARY(const REPORT_MODEL& model, const REPORT_OPTIONS& options,
                               const READABLE_NUMBERS& numbers, KIND_TEXTS& texts)
    : m_heading(heading_of(model))
{
    m_tables.push_back(counts_table(model));
    const POWER_COLUMNS changes(model, numbers, true);
    m_tables.push_back(rails_table(model, changes));
    // Without a power there is nothing to split.
    if (!model.rail_totals().empty()) {
        m_tables.push_back(classes_table(model, changes));
        const POWER_COLUMNS shares(model, numbers, false);
        if (!model.highest_blocks().empty()) {
            m_tables.push_back(blocks_table(model, shares));
        }
        SUMMARY_TABLE highest = highest_table(model, shares, texts, options.m_top);
        if (!highest.m_rows.empty()) {
            m_tables.push_back(std::move(highest));
        }
    }
    if (model.internal_errors() != 0) {
        m_tables.push_back(errors_table(model));
    }
}

const SUMMARY_TABLE* PEOPLE_SUMMARY::table(const std::string& id) const noexcept
{
    for (const SUMMARY_TABLE& table : m_tables) {
        if (table.m_id == id) {
            return &table;
        }
    }
    return nullptr;
}

std::string plural(std::size_t count, const char* one, const char* more)
{
    return fmt::format("{} {}", count, count == 1 ? one : more);
}

} // namespace pe_kv_host
