#include "reference_host/report/csv_rows.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <fmt/compile.h>

#include "reference_host/report/design_place.h"

namespace pe_kv_host {

namespace {

// A field with a separator, a quote, or a control character (C0, DEL, or
// C1 as UTF-8 writes it), which a reader then takes as text.
bool needs_quotes(std::string_view text) noexcept
{
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte == ',' || byte == '"' || byte < 0x20 || byte == 0x7F ||
            (byte == 0xC2 && at + 1 < text.size() &&
             static_cast<unsigned char>(text[at + 1]) < 0xA0)) {
            return true;
        }
    }
    return false;
}

} // namespace

void write_csv_field(REPORT_OUTPUT& output, std::string_view text)
{
    if (!needs_quotes(text)) {
        output.write(text);
        return;
    }
    output.put('"');
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t quote = text.find('"', at);
        const std::size_t end = quote == std::string_view::npos ? text.size() : quote + 1;
        output.write(text.substr(at, end - at));
        if (quote != std::string_view::npos) {
            output.put('"');
        }
        at = end;
    }
    output.put('"');
}

void CSV_ROWS::design_fields(const ELEMENT_RECORD& element)
{
    m_output.put(',');
    if (element.m_internal_error) {
        field(design_place_text(*element.m_internal_error));
        m_output.put(',');
        field(design_inputs_text(element.m_internal_error->m_inputs));
    } else {
        m_output.put(',');
    }
}

void write_csv_number(REPORT_OUTPUT& output, double value)
{
    // Exact, in the shortest form that reads back to the same double; a
    // number that is not finite has no cell.
    if (std::isfinite(value)) {
        char* at = output.reserve(32);
        output.commit(fmt::format_to(at, FMT_COMPILE("{}"), value));
    }
}

void CSV_ROWS::field(std::string_view text)
{
    write_csv_field(m_output, text);
}

void CSV_ROWS::number(double value)
{
    write_csv_number(m_output, value);
}

void CSV_ROWS::block(const BLOCK_RECORDS& block)
{
    for (const ELEMENT_RECORD& element : block.m_elements) {
        const std::size_t rows = std::max<std::size_t>(1, element.m_power.size());
        for (std::size_t row = 0; row < rows; ++row) {
            m_output.print_compiled(16, FMT_COMPILE("{},"), element.m_id);
            field(block.m_instance);
            m_output.put(',');
            field(element.m_instance_path ? *element.m_instance_path : block.m_instance);
            const std::string_view class_name = element_class_name(block.m_class);
            m_output.print_compiled(class_name.size() + 32, FMT_COMPILE(",{},{},{},"), class_name,
                                    element.m_is_top_level ? "top_level" : "sub_block",
                                    element.m_kind);
            field(m_texts(element.m_kind));
            m_output.put(',');
            m_output.write(status_name(element.m_status));
            m_output.put(',');
            if (element.m_power.empty()) {
                m_output.write(",,,,,");
                design_fields(element);
                m_output.write("\r\n");
                continue;
            }
            const POWER_RECORD& power = element.m_power[row];
            m_output.print_compiled(16, FMT_COMPILE("{},"), power.m_rail);
            m_output.write(power_state_name(power.m_state));
            m_output.put(',');
            number(power.m_before);
            m_output.put(',');
            if (const std::optional<double> after = power.after()) {
                number(*after);
            }
            m_output.put(',');
            if (const std::optional<double> factor = power.factor()) {
                number(*factor);
            }
            m_output.put(',');
            m_output.write(m_power_unit);
            design_fields(element);
            m_output.write("\r\n");
        }
    }
    m_output.flush_if_full();
}

} // namespace pe_kv_host
