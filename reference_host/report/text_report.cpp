#include "reference_host/report/text_report.h"

#include <optional>
#include <string>

#include "reference_host/flow/progress_meter.h"
#include "reference_host/report/kind_texts.h"

namespace pe_kv_host {

namespace {

// Labels take the first column; tables and values start after it.
constexpr int LABEL_WIDTH = 18;

// The host's text of the kind, and its number where the text has none.
std::string kind_text(KIND_TEXTS& texts, std::int32_t kind)
{
    const std::string& text = texts(kind);
    return text.find('(') == std::string::npos ? fmt::format("{} ({})", text, kind) : text;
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

void write_toggle_rates(REPORT_OUTPUT& output, const ELEMENT_RECORD& element)
{
    if (element.m_toggle_rates.empty()) {
        line(output, "toggle rates", "none");
        return;
    }
    line(output, "toggle rates",
         fmt::format("{:<12}{:<12}{:<20}{}", "port", "attribute", "frequency", "rate"));
    for (const TOGGLE_RATE_RECORD& rate : element.m_toggle_rates) {
        line(output, "",
             fmt::format("{:<12}{:<12}{:<20}{}", rate.m_port, optional_text(rate.m_attribute),
                         rate.frequency().empty() ? "-" : rate.frequency(), rate.m_rate));
    }
}

void write_power(REPORT_OUTPUT& output, const ELEMENT_RECORD& element)
{
    if (element.m_power.empty()) {
        line(output, "power", "none");
        return;
    }
    line(output, "power", fmt::format("{:<12}{:<24}{:<24}{}", "rail", "before", "after", "factor"));
    for (const POWER_RECORD& power : element.m_power) {
        line(output, "",
             fmt::format("{:<12}{:<24}{:<24}{}", power.m_rail, power.m_before,
                         optional_text(power.after()), optional_text(power.factor())));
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

void write_vexo(REPORT_OUTPUT& output, const ELEMENT_RECORD& element)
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

void write_element(REPORT_OUTPUT& output, const BLOCK_RECORD& block, const ELEMENT_RECORD& element,
                   KIND_TEXTS& texts)
{
    output.print("#{} {} {}, block {}\n", element.m_id, element_class_name(block.m_class),
                 element.m_is_top_level ? "top level" : "sub-block", block.m_instance);
    line(output, "kind", kind_text(texts, element.m_kind));
    line(output, "top-level kind", kind_text(texts, element.m_top_level_kind));
    line(output, "path", element.m_instance_path ? *element.m_instance_path : block.m_instance);
    line(output, "used", element.m_used ? "yes" : "no");
    line(output, "status", status_name(element.m_status));
    line(output, "category", code_text(element.m_category));
    line(output, "model group", code_text(element.m_model_group));
    if (element.m_ippwrmod_calls.empty()) {
        line(output, "ip power model", "not annotated");
    }
    for (std::size_t call = 0; call < element.m_ippwrmod_calls.size(); ++call) {
        line(output, "ip power model",
             element.m_ippwrmod_calls[call] ? "annotate_power_ippwrmod(true)"
                                            : "annotate_power_ippwrmod(false)");
    }
    write_toggle_rates(output, element);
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

void write_text_report(const REPORT_MODEL& model, REPORT_OUTPUT& output, PROGRESS_METER* progress)
{
    output.print("pe-kv-host report: {} elements, {} internal errors\n\n", model.element_count(),
                 model.internal_errors());
    KIND_TEXTS texts;
    for (const BLOCK_RECORD& block : model.blocks()) {
        for (const ELEMENT_RECORD& element : block.m_elements) {
            write_element(output, block, element, texts);
            if (progress != nullptr) {
                progress->step();
            }
        }
    }
    output.print("Totals per rail\n");
    if (model.rail_totals().empty()) {
        line(output, "", "none");
        return;
    }
    line(output, "", fmt::format("{:<12}{:<12}{:<24}{}", "rail", "elements", "before", "after"));
    for (const RAIL_TOTAL& total : model.rail_totals()) {
        line(output, "",
             fmt::format("{:<12}{:<12}{:<24}{}", total.m_rail, total.m_power.m_elements,
                         total.m_power.m_before, total.m_power.m_after));
    }
}

} // namespace pe_kv_host
