#include "reference_host/report/json_report.h"

#include <string>
#include <unordered_map>

#include "host/grx_micro_tnodes_enum.h"
#include "reference_host/flow/progress_meter.h"
#include "reference_host/report/json_writer.h"
#include "reference_host/report/report_format.h"

namespace pe_kv_host {

namespace {

// The host's texts of the kinds, made once each: a design has few kinds and
// many elements.
class KIND_TEXTS
{
public:
    const std::string& operator()(std::int32_t kind)
    {
        auto found = m_texts.find(kind);
        if (found == m_texts.end()) {
            found =
                m_texts.emplace(kind, grx_micro_tnodes_enum_str(GRX_MICRO_TNODES_ENUM(kind))).first;
        }
        return found->second;
    }

private:
    std::unordered_map<std::int32_t, std::string> m_texts;
};

void kind_member(JSON_WRITER& json, KIND_TEXTS& texts, std::string_view name,
                 std::string_view text_name, std::int32_t kind)
{
    json.literal_key(name);
    json.value(kind);
    json.literal_key(text_name);
    json.value(texts(kind));
}

// A classification code, null while unset.
void code_member(JSON_WRITER& json, std::string_view name, int code)
{
    json.literal_key(name);
    if (code < 0) {
        json.null();
    } else {
        json.value(code);
    }
}

template <class VALUE>
void entries_member(JSON_WRITER& json, std::string_view name,
                    const std::vector<std::pair<std::string, VALUE>>& entries)
{
    json.literal_key(name);
    json.begin_object();
    for (const auto& [key, value] : entries) {
        json.key(key);
        json.value(value);
    }
    json.end_object();
}

void write_toggle_rates(JSON_WRITER& json, const std::vector<TOGGLE_RATE_RESULT>& rates)
{
    json.literal_key("toggle_rates");
    json.begin_array();
    for (const TOGGLE_RATE_RESULT& rate : rates) {
        json.begin_object();
        json.literal_key("port");
        json.value(rate.m_port);
        json.literal_key("attribute");
        json.value(rate.m_attribute);
        json.literal_key("frequency");
        json.value(rate.m_frequency);
        json.literal_key("rate");
        json.value(rate.m_rate);
        json.end_object();
    }
    json.end_array();
}

void write_power(JSON_WRITER& json, const ELEMENT_RESULT& element)
{
    json.literal_key("power");
    json.begin_array();
    for (const POWER_RESULT& power : element.m_power) {
        json.begin_object();
        json.literal_key("rail");
        json.value(power.m_rail);
        json.literal_key("before");
        json.value(power.m_before);
        json.literal_key("after");
        json.value(power.after());
        json.literal_key("factor");
        json.value(scaling_factor(power));
        json.end_object();
    }
    json.end_array();
}

void write_vexo(JSON_WRITER& json, const ELEMENT_RESULT& element)
{
    json.literal_key("vexo");
    if (!element.m_vexo) {
        json.null();
        return;
    }
    json.begin_object();
    json.literal_key("result");
    json.value(element.m_vexo->m_result);
    entries_member(json, "base_entries", element.m_vexo->m_base_entries);
    entries_member(json, "element_entries", element.m_vexo->m_element_entries);
    entries_member(json, "values", element.m_vexo->m_values);
    json.end_object();
}

void write_debug_messages(JSON_WRITER& json, const ELEMENT_RESULT& element)
{
    json.literal_key("debug_messages");
    json.begin_array();
    for (const DEBUG_RECORD& message : element.m_debug_messages) {
        json.begin_object();
        json.literal_key("operation");
        json.value(operation_name(message.m_operation));
        json.literal_key("module");
        json.value(message.m_module);
        json.literal_key("level");
        json.value(message.m_level);
        json.literal_key("text");
        json.value(message.m_text);
        json.end_object();
    }
    json.end_array();
}

void write_internal_error(JSON_WRITER& json, const ELEMENT_RESULT& element)
{
    json.literal_key("internal_error");
    if (!element.m_internal_error) {
        json.null();
        return;
    }
    const INTERNAL_ERROR_RECORD& error = *element.m_internal_error;
    json.begin_object();
    json.literal_key("operation");
    json.value(operation_name(error.m_operation));
    json.literal_key("module");
    json.value(error.m_module);
    json.literal_key("file");
    json.value(error.m_file);
    json.literal_key("line");
    json.value(error.m_line);
    json.literal_key("message");
    json.value(error.m_message);
    json.end_object();
}

void write_element(JSON_WRITER& json, const RUN_RESULT& result, std::size_t index,
                   std::vector<TOGGLE_RATE_RESULT>& rates, KIND_TEXTS& texts)
{
    const ELEMENT_RESULT& element = result.m_elements[index];
    const ELEMENT_STATE state = result.state(index);
    json.begin_object();
    json.literal_key("id");
    json.value(element.m_id);
    json.literal_key("block");
    json.value(element.m_block->m_instance);
    json.literal_key("class");
    json.value(element_class_name(element.m_block->m_class));
    json.literal_key("role");
    json.value(element.m_is_top_level ? "top_level" : "sub_block");
    kind_member(json, texts, "kind", "kind_text", element.m_element->m_kind);
    kind_member(json, texts, "top_level_kind", "top_level_kind_text", state.m_top_level_kind);
    json.literal_key("instance_path");
    json.value(element.instance_path());
    json.literal_key("used");
    json.value(element.m_element->m_used);
    json.literal_key("status");
    json.value(element.status());
    code_member(json, "category", state.m_category);
    code_member(json, "model_group", state.m_model_group);
    json.literal_key("ippwrmod_calls");
    json.begin_array();
    if (state.m_ippwrmod_calls != nullptr) {
        for (const bool use_default_model : *state.m_ippwrmod_calls) {
            json.value(use_default_model);
        }
    }
    json.end_array();
    result.toggle_rates(index, rates);
    write_toggle_rates(json, rates);
    write_power(json, element);
    write_vexo(json, element);
    write_debug_messages(json, element);
    write_internal_error(json, element);
    json.end_object();
}

} // namespace

void write_json_report(const RUN_RESULT& result, REPORT_OUTPUT& output, PROGRESS_METER* progress)
{
    // An element or a total a line: a diff of two reports shows which changed.
    JSON_WRITER json(output, 2);
    json.begin_object();
    json.literal_key("format_version");
    json.value(REPORT_FORMAT_VERSION);
    json.literal_key("elements");
    json.begin_array();
    std::vector<TOGGLE_RATE_RESULT> rates;
    KIND_TEXTS texts;
    for (std::size_t index = 0; index < result.m_elements.size(); ++index) {
        write_element(json, result, index, rates, texts);
        if (progress != nullptr) {
            progress->step();
        }
    }
    json.end_array();
    json.literal_key("totals");
    json.begin_array();
    for (const RAIL_TOTAL& total : result.m_totals) {
        json.begin_object();
        json.literal_key("rail");
        json.value(total.m_rail);
        json.literal_key("elements");
        json.value(total.m_elements);
        json.literal_key("before");
        json.value(total.m_before);
        json.literal_key("after");
        json.value(total.m_after);
        json.end_object();
    }
    json.end_array();
    json.literal_key("internal_errors");
    json.value(result.m_internal_errors);
    json.end_object();
    json.end_document();
}

} // namespace pe_kv_host
