/*
 * Prints the detail of one element as a block of text that ends in a blank line. The entry point
 * writes a title, then labelled lines, and hands the toggle rates, the power and the get_vexo_info
 * entries to helpers that write to the same REPORT_OUTPUT. Nothing is kept here between calls, so
 * the order of the calls is the order of the text. Lines, tables and entries share LABEL_WIDTH,
 * which keeps their values in one column.
 */
#include "reference_host/report/text_detail.h"

#include <optional>
#include <string>

#include <fmt/compile.h>
#include <fmt/format.h>

#include "reference_host/report/design_place.h"
#include "reference_host/report/text_table.h"
#include "reference_host/text/shown_text.h"

namespace pe_kv_host {

namespace {

// Labels take the first column; tables and values start after it.
constexpr std::size_t LABEL_WIDTH = 18;
// A frequency text is short; a longer one is cut to this.
constexpr std::size_t FREQUENCY_LIMIT = 40;

// A negative code shows as a dash; 0 counts as a code and shows as 0.
std::string code_text(int code)
{
    return code < 0 ? std::string("-") : std::to_string(code);
}

void line(REPORT_OUTPUT& output, std::string_view label, std::string_view value)
{
    // Two blanks and a label padded to 16 put the value at offset 18, where the tables start too.
    // The width is a minimum: a longer label would push its value right, not be cut.
    output.print_compiled_text(FMT_COMPILE("  {:<{}}{}\n"), label, LABEL_WIDTH - 2, value);
}

void write_toggle_rates(REPORT_OUTPUT& output, const ELEMENT_RECORD& element,
                        const READABLE_NUMBERS& numbers)
{
    if (element.m_toggle_rates.empty()) {
        line(output, "toggle rates", "none");
        return;
    }
    using ALIGN = TEXT_TABLE::ALIGN;
    TEXT_TABLE table({{"port", ALIGN::RIGHT},
                      {"attribute", ALIGN::RIGHT},
                      {"frequency", ALIGN::LEFT},
                      {"toggle rate", ALIGN::RIGHT}});
    for (const TOGGLE_RATE_RECORD& rate : element.m_toggle_rates) {
        // Four cells for four columns, in the same order: add_row throws std::logic_error on
        // another count.
        table.add_row(
            {std::to_string(rate.m_port),
             rate.m_attribute ? std::to_string(*rate.m_attribute) : "-",
             rate.frequency().empty() ? "-" : shown_text(rate.frequency(), FREQUENCY_LIMIT),
             numbers.toggle_rate(rate.m_rate)});
    }
    // The label shares the table's heading line: two blanks, the 12 characters of the label and 4
    // more blanks make up the indent of 18.
    table.write(output, LABEL_WIDTH, "toggle rates");
}

std::string after_text(const POWER_RECORD& power, const READABLE_NUMBERS& numbers)
{
    // m_after is formatted only past the switch; the two states that return early give a word in
    // its place.
    switch (power.m_state) {
    case POWER_STATE::NOT_SCALED:
        return "not scaled";
    case POWER_STATE::OVERFLOW:
        return "overflow";
    case POWER_STATE::SCALED:
        break;
    }
    return numbers.power(power.m_after);
}

void write_power(REPORT_OUTPUT& output, const ELEMENT_RECORD& element,
                 const READABLE_NUMBERS& numbers)
{
    if (element.m_power.empty()) {
        line(output, "power", "none");
        return;
    }
    using ALIGN = TEXT_TABLE::ALIGN;
    TEXT_TABLE table({{"rail", ALIGN::RIGHT},
                      {"before", ALIGN::RIGHT},
                      {"after", ALIGN::RIGHT},
                      {"factor", ALIGN::RIGHT},
                      {"why", ALIGN::LEFT}});
    for (const POWER_RECORD& power : element.m_power) {
        // A rail without a factor keeps its row: a dash fills that cell, and the last column is
        // filled either way.
        const std::optional<double> factor = power.factor();
        table.add_row({std::to_string(power.m_rail), numbers.power(power.m_before),
                       after_text(power, numbers), factor ? numbers.factor(*factor) : "-",
                       factor_reason_text(factor_reason(power))});
    }
    table.write(output, LABEL_WIDTH, "power");
}

template <class VALUE>
void write_entries(REPORT_OUTPUT& output, std::string_view label,
                   const std::vector<std::pair<std::string, VALUE>>& entries)
{
    for (const auto& [key, value] : entries) {
        // Four blanks and a width of 14 reach the same offset 18 as line(). The value is formatted
        // first and then passed to shown_text, so a string value gets the same treatment as its
        // key.
        output.print_compiled_text(FMT_COMPILE("    {:<{}}{} = {}\n"), label, LABEL_WIDTH - 4,
                                   shown_text(key),
                                   shown_text(fmt::format(FMT_COMPILE("{}"), value)));
    }
}

void write_vexo(REPORT_OUTPUT& output, const ELEMENT_RECORD& element)
{
    // No record means no call; a call that returned false still has its entries written below.
    if (!element.m_vexo) {
        line(output, "get_vexo_info", "not called");
        return;
    }
    line(output, "get_vexo_info", element.m_vexo->m_result ? "true" : "false");
    write_entries(output, "base", element.m_vexo->m_base_entries);
    write_entries(output, "element", element.m_vexo->m_element_entries);
    write_entries(output, "value", element.m_vexo->m_values);
}

} // namespace

void write_element_detail(REPORT_OUTPUT& output, const BLOCK_RESULT& block,
                          const ELEMENT_RECORD& element, KIND_TEXTS& texts,
                          const READABLE_NUMBERS& numbers)
{
    output.print_compiled_text(
        FMT_COMPILE("#{} {} {}, block {}\n"), element.m_id, element_class_name(block.m_class),
        element.m_is_top_level ? "top level" : "sub-block", shown_text(block.m_instance));
    line(output, "kind", texts.with_number(element.m_kind));
    line(output, "top-level kind", texts.with_number(element.m_top_level_kind));
    // An element without a path of its own shows the instance of its block.
    line(output, "path",
         shown_text(element.m_instance_path ? *element.m_instance_path : block.m_instance));
    line(output, "used", element.m_used ? "yes" : "no");
    line(output, "status", status_text(element.m_status));
    line(output, "category", code_text(element.m_category));
    line(output, "model group", code_text(element.m_model_group));
    if (element.m_ippwrmod_calls.empty()) {
        line(output, "ip power model", "not annotated");
    }
    // Each call gets its own line, so two calls show as two lines; with no calls the loop adds
    // nothing to the line above.
    for (std::size_t call = 0; call < element.m_ippwrmod_calls.size(); ++call) {
        line(output, "ip power model",
             element.m_ippwrmod_calls[call] ? "annotate_power_ippwrmod(true)"
                                            : "annotate_power_ippwrmod(false)");
    }
    write_toggle_rates(output, element, numbers);
    write_power(output, element, numbers);
    write_vexo(output, element);
    for (const DEBUG_RECORD& message : element.m_debug_messages) {
        line(output, "debug",
             fmt::format(FMT_COMPILE("[{}] {} level {}: {}"), operation_name(message.m_operation),
                         shown_text(message.m_module), message.m_level,
                         shown_text(message.m_text)));
    }
    if (element.m_internal_error) {
        const INTERNAL_ERROR_RECORD& error = *element.m_internal_error;
        line(output, "internal error",
             fmt::format(FMT_COMPILE("{}: {}: {}:{}: {}"), operation_name(error.m_operation),
                         shown_text(error.m_module), shown_text(error.m_file), error.m_line,
                         shown_text(error.m_message)));
        // The place in the design and the inputs are written only along with an error, one line
        // for each input.
        line(output, "in the design", shown_text(design_place_text(error)));
        for (const DESIGN_INPUT& input : error.m_inputs) {
            line(output, "reading", shown_text(design_input_text(input)));
        }
    }
    output.put('\n');
}

} // namespace pe_kv_host
