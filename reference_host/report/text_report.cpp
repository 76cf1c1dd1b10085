#include "reference_host/report/text_report.h"

#include <string>
#include <vector>

#include <fmt/format.h>

#include "reference_host/report/shown_text.h"
#include "reference_host/report/text_detail.h"
#include "reference_host/report/text_table.h"

namespace pe_kv_host {

namespace {

using ALIGN = TEXT_TABLE::ALIGN;

// The heading's labels take the first column.
constexpr int HEADING_WIDTH = 16;

void heading_line(REPORT_OUTPUT& output, std::string_view label, std::string_view value)
{
    output.print("  {:<{}}{}\n", label, HEADING_WIDTH - 2, value);
}

std::string plural(std::size_t count, const char* one, const char* more)
{
    return fmt::format("{} {}", count, count == 1 ? one : more);
}

std::string unit_text(const char* unit, bool declared)
{
    return fmt::format("{}, {}", unit,
                       declared ? "as the design declares" : "assumed: the design declares none");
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

    std::vector<TEXT_TABLE::COLUMN> columns(std::vector<TEXT_TABLE::COLUMN> naming) const
    {
        if (m_left_out) {
            naming.push_back({"left out", ALIGN::RIGHT});
        }
        if (m_overflowed) {
            naming.push_back({"overflowed", ALIGN::RIGHT});
        }
        naming.push_back({"before", ALIGN::RIGHT});
        naming.push_back({"after", ALIGN::RIGHT});
        if (m_change) {
            naming.push_back({"change", ALIGN::RIGHT});
        }
        naming.push_back({"share", ALIGN::RIGHT});
        return naming;
    }

    std::vector<std::string> cells(std::vector<std::string> naming, const POWER_TOTAL& power) const
    {
        if (m_left_out) {
            naming.push_back(std::to_string(power.m_left_out));
        }
        if (m_overflowed) {
            naming.push_back(std::to_string(power.m_overflowed));
        }
        naming.push_back(m_numbers.power(power.m_before));
        naming.push_back(m_numbers.power(power.m_after));
        if (m_change) {
            naming.push_back(m_numbers.change(power.m_after - power.m_before));
        }
        naming.push_back(READABLE_NUMBERS::share(power.m_after, m_total.m_after));
        return naming;
    }

private:
    const READABLE_NUMBERS& m_numbers;
    const POWER_TOTAL& m_total;
    bool m_change;
    bool m_left_out;
    bool m_overflowed;
};

void write_heading(REPORT_OUTPUT& output, const REPORT_MODEL& model)
{
    const REPORT_HEADING& heading = model.heading();
    output.print("pe-kv-host {} power report\n", program_version());
    heading_line(output, "design", shown_text(heading.m_design_file));
    if (heading.m_description) {
        heading_line(output, "description", shown_text(*heading.m_description));
    }
    const DESIGN_UNITS& units = heading.m_units;
    heading_line(output, "power unit",
                 unit_text(unit_name(units.power()), units.m_power.has_value()));
    heading_line(output, "voltage unit",
                 unit_text(unit_name(units.voltage()), units.m_voltage.has_value()));
    heading_line(output, "toggle rates",
                 "transitions per second (tr/s), twice the clock frequency");
    heading_line(output, "elements",
                 fmt::format("{} in {}", model.element_count(),
                             plural(model.block_count(), "block", "blocks")));
}

void write_counts(REPORT_OUTPUT& output, const REPORT_MODEL& model)
{
    output.write("\nElements by class and status\n");
    std::vector<TEXT_TABLE::COLUMN> columns{{"class", ALIGN::LEFT}, {"elements", ALIGN::RIGHT}};
    for (std::size_t status = 0; status < ELEMENT_STATUS_COUNT; ++status) {
        columns.push_back({status_text(ELEMENT_STATUS(status)), ALIGN::RIGHT});
    }
    TEXT_TABLE table(std::move(columns));
    for (const ELEMENT_CLASS_INFO& info : element_classes()) {
        std::vector<std::string> row{info.m_name, std::to_string(model.count(info.m_class))};
        for (std::size_t status = 0; status < ELEMENT_STATUS_COUNT; ++status) {
            row.push_back(std::to_string(model.count(info.m_class, ELEMENT_STATUS(status))));
        }
        table.add_row(std::move(row));
    }
    std::vector<std::string> total{"total", std::to_string(model.element_count())};
    for (std::size_t status = 0; status < ELEMENT_STATUS_COUNT; ++status) {
        total.push_back(std::to_string(model.count(ELEMENT_STATUS(status))));
    }
    table.add_row(std::move(total));
    table.write(output);
}

// Says what the sums leave out, if anything: a total that leaves a power
// out says so.
void write_left_out_note(REPORT_OUTPUT& output, const POWER_TOTAL& total)
{
    if (total.m_left_out != 0) {
        output.print("  The sums leave out {} whose scaling did not complete: an element that "
                     "failed, or was skipped, first.\n",
                     plural(total.m_left_out, "power", "powers"));
    }
    if (total.m_overflowed != 0) {
        output.print("  The sums leave out {} whose scaling overflowed: beyond the range of a "
                     "double.\n",
                     plural(total.m_overflowed, "power", "powers"));
    }
    if (total.sum_overflowed()) {
        output.write("  A sum shown as overflow is beyond the range of a double.\n");
    }
}

void write_rails(REPORT_OUTPUT& output, const REPORT_MODEL& model, const POWER_COLUMNS& power)
{
    output.write("\nPower per rail, before and after the VID-max scaling\n");
    if (model.rail_totals().empty()) {
        output.write("  none: no element gives a power\n");
        return;
    }
    TEXT_TABLE table(power.columns({{"rail", ALIGN::RIGHT}, {"elements", ALIGN::RIGHT}}));
    for (const RAIL_TOTAL& rail : model.rail_totals()) {
        table.add_row(power.cells(
            {std::to_string(rail.m_rail), std::to_string(rail.m_power.m_elements)}, rail.m_power));
    }
    table.add_row(power.cells({"total", ""}, model.total()));
    table.write(output);
    write_left_out_note(output, model.total());
}

void write_classes(REPORT_OUTPUT& output, const REPORT_MODEL& model, const POWER_COLUMNS& power)
{
    output.write("\nPower by class\n");
    TEXT_TABLE table(power.columns({{"class", ALIGN::LEFT}, {"elements", ALIGN::RIGHT}}));
    for (const ELEMENT_CLASS_INFO& info : element_classes()) {
        table.add_row(power.cells({info.m_name, std::to_string(model.count(info.m_class))},
                                  model.class_total(info.m_class)));
    }
    table.add_row(power.cells({"total", std::to_string(model.element_count())}, model.total()));
    table.write(output);
}

void write_blocks(REPORT_OUTPUT& output, const REPORT_MODEL& model, const POWER_COLUMNS& power)
{
    const std::vector<BLOCK_TOTAL>& blocks = model.highest_blocks();
    if (blocks.empty()) {
        return;
    }
    output.print("\nPower by block, highest first{}\n",
                 blocks.size() < model.block_count()
                     ? fmt::format(": the {} highest of {}", blocks.size(), model.block_count())
                     : std::string());
    TEXT_TABLE table(power.columns(
        {{"block", ALIGN::LEFT}, {"class", ALIGN::LEFT}, {"elements", ALIGN::RIGHT}}));
    for (const BLOCK_TOTAL& block : blocks) {
        table.add_row(
            power.cells({shown_text(block.m_instance, SHOWN_NAME_LIMIT, CUT::START),
                         element_class_name(block.m_class), std::to_string(block.m_elements)},
                        block.m_power));
    }
    const OTHER_BLOCKS& others = model.other_blocks();
    if (others.m_blocks != 0) {
        table.add_row(power.cells(
            {fmt::format("{} more {}", others.m_blocks, others.m_blocks == 1 ? "block" : "blocks"),
             "", std::to_string(others.m_elements)},
            others.m_power));
    }
    table.write(output);
}

void write_highest_elements(REPORT_OUTPUT& output, const REPORT_MODEL& model,
                            const POWER_COLUMNS& power, KIND_TEXTS& texts, std::size_t top)
{
    const std::vector<ELEMENT_ROW>& rows = model.highest_elements();
    const std::size_t shown = std::min(top, rows.size());
    if (shown == 0) {
        return;
    }
    output.print("\nThe {} highest-power elements{}\n", shown,
                 shown < model.element_count() ? fmt::format(" of {}", model.element_count())
                                               : std::string());
    TEXT_TABLE table(power.columns({{"element", ALIGN::RIGHT},
                                    {"class", ALIGN::LEFT},
                                    {"kind", ALIGN::LEFT},
                                    {"status", ALIGN::LEFT},
                                    {"path", ALIGN::LEFT}}));
    for (std::size_t rank = 0; rank < shown; ++rank) {
        const ELEMENT_ROW& row = rows[rank];
        table.add_row(power.cells({fmt::format("#{}", row.m_id), element_class_name(row.m_class),
                                   texts(row.m_kind), status_text(row.m_status),
                                   shown_text(row.m_path, SHOWN_NAME_LIMIT, CUT::START)},
                                  row.m_power));
    }
    table.write(output);
}

void write_errors(REPORT_OUTPUT& output, const REPORT_MODEL& model)
{
    if (model.internal_errors() == 0) {
        return;
    }
    output.print("\nInternal errors by check: {}\n",
                 plural(model.internal_errors(), "element", "elements"));
    TEXT_TABLE table({{"elements", ALIGN::RIGHT},
                      {"first", ALIGN::RIGHT},
                      {"operation", ALIGN::LEFT},
                      {"check", ALIGN::LEFT}});
    for (const ERROR_GROUP& group : model.error_groups()) {
        table.add_row(
            {std::to_string(group.m_count), fmt::format("#{}", group.m_first_id),
             operation_name(group.m_operation),
             fmt::format("{}: {}:{}: {}", shown_text(group.m_module), shown_text(group.m_file),
                         group.m_line, shown_text(group.m_message))});
    }
    if (model.other_errors() != 0) {
        table.add_row({std::to_string(model.other_errors()), "", "", "other checks"});
    }
    table.write(output);
}

} // namespace

TEXT_REPORT::TEXT_REPORT(REPORT_OUTPUT& output, const REPORT_OPTIONS& options,
                         const DESIGN_UNITS& units)
    : m_output(output), m_options(options), m_selection(options.m_instances),
      m_numbers(options.m_digits, units.power())
{}

void TEXT_REPORT::lay_out(const BLOCK_LIST& blocks, CHUNK_TEXT& text) const
{
    KIND_TEXTS texts;
    for (const BLOCK_RECORDS* chunk_block : blocks) {
        const BLOCK_RECORDS& block = *chunk_block;
        for (const ELEMENT_RECORD& element : block.m_elements) {
            const bool asked = m_options.m_detail ||
                               (!m_selection.empty() &&
                                m_selection.matches(block.m_instance, element.m_instance_path
                                                                          ? *element.m_instance_path
                                                                          : block.m_instance));
            if (asked || flagged(element)) {
                write_element_detail(text.output(), block, element, texts, m_numbers);
                text.end_piece(asked ? CHUNK_TEXT::SHOWS::LISTED : CHUNK_TEXT::SHOWS::FLAGGED,
                               element.m_id);
            }
        }
    }
}

void TEXT_REPORT::finish(const REPORT_MODEL& model, REPORT_BODY& body)
{
    write_summary(model);
    write_detail_note(body);
    body.copy_to(m_output);
}

void TEXT_REPORT::write_summary(const REPORT_MODEL& model)
{
    write_heading(m_output, model);
    write_counts(m_output, model);
    const POWER_COLUMNS changes(model, m_numbers, true);
    write_rails(m_output, model, changes);
    // Without a power there is nothing to split.
    if (!model.rail_totals().empty()) {
        write_classes(m_output, model, changes);
        const POWER_COLUMNS shares(model, m_numbers, false);
        write_blocks(m_output, model, shares);
        write_highest_elements(m_output, model, shares, m_texts, m_options.m_top);
    }
    write_errors(m_output, model);
}

void TEXT_REPORT::write_detail_note(const REPORT_BODY& body)
{
    const std::size_t selected = body.listed();
    const std::size_t flagged_shown = body.flagged_shown();
    const std::size_t detailed = selected + flagged_shown;
    if (detailed == 0) {
        m_output.write("\nNo element detail: --detail shows every element's, --instance PATTERN "
                       "those of some; --format json or csv gives every number exactly.\n");
        return;
    }
    m_output.print("\nElement detail: {}", plural(detailed, "element", "elements"));
    if (m_options.m_detail) {
        m_output.write(", every one\n");
    } else if (selected == 0) {
        m_output.write(" with an internal error or an overflow\n");
    } else if (flagged_shown == 0) {
        m_output.write(" that --instance selects\n");
    } else {
        m_output.print(": {} that --instance selects, {} with an internal error or an "
                       "overflow\n",
                       selected, flagged_shown);
    }
    if (body.flagged_left_out() != 0) {
        m_output.print("  and {} more with an internal error or an overflow, not shown: "
                       "--detail or --instance PATTERN shows them, --format json lists all.\n",
                       body.flagged_left_out());
    }
    m_output.put('\n');
}

} // namespace pe_kv_host
