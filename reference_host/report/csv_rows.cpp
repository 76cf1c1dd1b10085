#include "reference_host/report/csv_rows.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include <fmt/compile.h>
#include <fmt/format.h>

#include "reference_host/report/design_place.h"
#include "reference_host/text/utf8.h"

namespace pe_kv_host {

namespace {

// A field with a separator, a quote, a line break or a tab, which a reader
// then takes as text.
bool needs_quotes(std::string_view text) noexcept
{
    return text.find_first_of(",\"\r\n\t") != std::string_view::npos;
}

// A spreadsheet evaluates a cell that starts so (=HYPERLINK(...)), and a
// quote starts a cell that is marked.
bool starts_a_formula(std::string_view text) noexcept
{
    return !text.empty() &&
           std::string_view("=+-@\t\r'").find(text.front()) != std::string_view::npos;
}

// The length of a character that the cell cannot hold as it is (a C0
// control but for the line breaks and the tab that quotes hold, DEL, a C1
// control, a character that changes how the text around it shows), or 0.
std::size_t hidden_character(std::string_view text) noexcept
{
    const auto byte = static_cast<unsigned char>(text.front());
    if ((byte < 0x20 && byte != '\n' && byte != '\r' && byte != '\t') || byte == 0x7F) {
        return 1;
    }
    if (byte < 0x80) {
        return 0;
    }
    const std::size_t length = utf8_sequence_length(text);
    if (length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[1]) < 0xA0) {
        return 2;
    }
    return deceptive_character(text.substr(0, length)) != 0 ? length : 0;
}

bool holds_hidden_characters(std::string_view text) noexcept
{
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (hidden_character(text.substr(at)) != 0) {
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

std::string marked_text(std::string_view text)
{
    if (!starts_a_formula(text) && !holds_hidden_characters(text)) {
        return std::string(text);
    }
    // Marked by a leading quote, which a reader removes; in a marked cell a
    // backslash is doubled and a hidden character is \uXXXX, so that the
    // text comes back exactly.
    std::string marked = "'";
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t hidden = hidden_character(text.substr(at));
        if (hidden == 0) {
            if (text[at] == '\\') {
                marked += '\\';
            }
            marked += text[at++];
            continue;
        }
        const auto byte = [&](std::size_t offset) {
            return std::uint32_t(static_cast<unsigned char>(text[at + offset]));
        };
        const std::uint32_t code =
            hidden == 1   ? byte(0)
            : hidden == 2 ? ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F)
                          : ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
        marked += fmt::format("\\u{:04X}", code);
        at += hidden;
    }
    return marked;
}

void write_csv_text(REPORT_OUTPUT& output, std::string_view text)
{
    if (starts_a_formula(text) || holds_hidden_characters(text)) {
        write_csv_field(output, marked_text(text));
    } else {
        write_csv_field(output, text);
    }
}

void CSV_ROWS::design_fields(const ELEMENT_RECORD& element)
{
    m_output.put(',');
    if (element.m_internal_error) {
        text(design_place_text(*element.m_internal_error));
        m_output.put(',');
        text(design_inputs_text(element.m_internal_error->m_inputs));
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

void CSV_ROWS::text(std::string_view text)
{
    write_csv_text(m_output, text);
}

void CSV_ROWS::number(double value)
{
    write_csv_number(m_output, value);
}

void CSV_ROWS::block(const BLOCK_RESULT& block)
{
    for (const ELEMENT_RECORD& element : block.m_elements) {
        const std::size_t rows = std::max<std::size_t>(1, element.m_power.size());
        for (std::size_t row = 0; row < rows; ++row) {
            m_output.print_compiled(16, FMT_COMPILE("{},"), element.m_id);
            text(block.m_instance);
            m_output.put(',');
            text(element.m_instance_path ? *element.m_instance_path : block.m_instance);
            const std::string_view class_name = element_class_name(block.m_class);
            m_output.print_compiled(class_name.size() + 32, FMT_COMPILE(",{},{},{},"), class_name,
                                    element.m_is_top_level ? "top_level" : "sub_block",
                                    element.m_kind);
            text(m_texts(element.m_kind));
            m_output.put(',');
            m_output.write(status_name(element.m_status));
            m_output.put(',');
            if (element.m_power.empty()) {
                m_output.write(",,,,,");
                design_fields(element);
                m_output.write(",,,\r\n");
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
            m_output.put(',');
            if (const char* reason = factor_reason_name(factor_reason(power))) {
                m_output.write(reason);
            }
            m_output.put(',');
            if (power.m_supplied) {
                m_output.print_compiled(16, FMT_COMPILE("{}"), power.m_nominal);
            }
            m_output.put(',');
            if (power.m_vid_bin) {
                m_output.print_compiled(16, FMT_COMPILE("{}"), power.m_vid_max);
            }
            m_output.write("\r\n");
        }
    }
    m_output.flush_if_full();
}

} // namespace pe_kv_host
