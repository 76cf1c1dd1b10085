#include "reference_host/report/text_report.h"

#include <optional>
#include <string>

#include "host/grx_micro_tnodes_enum.h"
#include "reference_host/flow/progress_meter.h"

namespace pe_kv_host {

namespace {

// Labels take the first column; tables and values start after it.
constexpr int LABEL_WIDTH = 18;

// The host's text of the kind, and its number where the text has none.
std::string kind_text(std::int32_t kind)
{
    std::string text = grx_micro_tnodes_enum_str(GRX_MICRO_TNODES_ENUM(kind));
    if (text.find('(') == std::string::npos) {
        text += fmt::format(" ({})", kind);
    }
    return text;
}

std::string code_text(int code)
{
    return code < 0 ? std::string("-") : std::to_string(code);
}

template <class NUMBER>
std::string optional_text(const std::optional<NUMBER>& number)
{
    return number ? fmt::format("{}", *number) : std::string("-");
}

void line(REPORT_OUTPUT& output, std::string_view label, std::string_view value)
{
    output.print("  {:<{}}{}\n", label, LABEL_WIDTH - 2, value);
}

void write_toggle_rates(REPORT_OUTPUT& output, const std::vector<TOGGLE_RATE_RESULT>& rates)
{
    if (rates.empty()) {
        line(output, "toggle rates", "none");
        return;
    }
    line(output, "toggle rates",
         fmt::format("{:<12}{:<12}{:<20}{}", "port", "attribute", "frequency", "rate"));
    for (const TOGGLE_RATE_RESULT& rate : rates) {
        line(output, "",
             fmt::format("{:<12}{:<12}{:<20}{}", rate.m_port, optional_text(rate.m_attribute),
                         rate.m_frequency.empty() ? "-" : rate.m_frequency, rate.m_rate));
    }
}

void write_power(REPORT_OUTPUT& output, const ELEMENT_RESULT& element)
{
    if (element.m_power.empty()) {
        line(output, "power", "none");
        return;
    }
    line(output, "power", fmt::format("{:<12}{:<24}{:<24}{}", "rail", "before", "after", "factor"));
    for (const POWER_RESULT& power : element.m_power) {
        line(output, "",
             fmt::format("{:<12}{:<24}{:<24}{}", power.m_rail, power.m_before,
                         optional_text(power.after()), optional_text(scaling_factor(power))));
    }
}

template <class VALUE>
void write_entries(REPORT_OUTPUT& output, std::string_view label,
                   const std::vector<std::pair<std::string, VALUE>>& entries)
{
    for (const auto& [key, value] : entries) {
        output.print("    {:<{}}{} = {}\n", label, LABEL_WIDTH - 4, key, value);
    }
}

void write_vexo(REPORT_OUTPUT& output, const ELEMENT_RESULT& element)
{
    if (!element.m_vexo) {
        line(output, "get_vexo_info", "not called");
        return;
    }
    line(output, "get_vexo_info", element.m_vexo->m_result ? "true" : "false");
    write_entries(output, "base", element.m_vexo->m_base_entries);
    write_entries(output, "element", element.m_vexo->m_element_entries);
    write_entries(output, "value", element.m_vexo->m_values);
}

void write_element(REPORT_OUTPUT& output, const RUN_RESULT& result, std::size_t index,
                   std::vector<TOGGLE_RATE_RESULT>& rates)
{
    const ELEMENT_RESULT& element = result.m_elements[index];
    const ELEMENT_STATE state = result.state(index);
    output.print("#{} {} {}, block {}\n", element.m_id,
                 element_class_name(element.m_block->m_class),
                 element.m_is_top_level ? "top level" : "sub-block", element.m_block->m_instance);
    line(output, "kind", kind_text(element.m_element->m_kind));
    line(output, "top-level kind", kind_text(state.m_top_level_kind));
    line(output, "path", element.instance_path());
    line(output, "used", element.m_element->m_used ? "yes" : "no");
    line(output, "status", element.status());
    line(output, "category", code_text(state.m_category));
    line(output, "model group", code_text(state.m_model_group));
    static const std::vector<bool> NO_CALLS;
    const std::vector<bool>& calls =
        state.m_ippwrmod_calls != nullptr ? *state.m_ippwrmod_calls : NO_CALLS;
    if (calls.empty()) {
        line(output, "ip power model", "not annotated");
    }
    for (const bool use_default_model : calls) {
        line(output, "ip power model",
             use_default_model ? "annotate_power_ippwrmod(true)"
                               : "annotate_power_ippwrmod(false)");
    }
    result.toggle_rates(index, rates);
    write_toggle_rates(output, rates);
    write_power(output, element);
    write_vexo(output, element);
    for (const DEBUG_RECORD& message : element.m_debug_messages) {
        line(output, "debug",
             fmt::format("[{}] {} level {}: {}", operation_name(message.m_operation),
                         message.m_module, message.m_level, message.m_text));
    }
    if (element.m_internal_error) {
        const INTERNAL_ERROR_RECORD& error = *element.m_internal_error;
        line(output, "internal error",
             fmt::format("{}: {}: {}:{}: {}", operation_name(error.m_operation), error.m_module,
                         error.m_file, error.m_line, error.m_message));
    }
    output.put('\n');
}

} // namespace

void write_text_report(const RUN_RESULT& result, REPORT_OUTPUT& output, PROGRESS_METER* progress)
{
    output.print("pe-kv-host report: {} elements, {} internal errors\n\n", result.m_elements.size(),
                 result.m_internal_errors);
    std::vector<TOGGLE_RATE_RESULT> rates;
    for (std::size_t index = 0; index < result.m_elements.size(); ++index) {
        write_element(output, result, index, rates);
        if (progress != nullptr) {
            progress->step();
        }
    }
    output.print("Totals per rail\n");
    if (result.m_totals.empty()) {
        line(output, "", "none");
        return;
    }
    line(output, "", fmt::format("{:<12}{:<12}{:<24}{}", "rail", "elements", "before", "after"));
    for (const RAIL_TOTAL& total : result.m_totals) {
        line(output, "",
             fmt::format("{:<12}{:<12}{:<24}{}", total.m_rail, total.m_elements, total.m_before,
                         total.m_after));
    }
}

} // namespace pe_kv_host
