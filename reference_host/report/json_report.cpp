/*
 * Writes the report as one JSON object whose array of elements comes before the sums. write_blocks
 * lays out the elements of a chunk with a writer of its own, which starts as if the object and the
 * array were open already; finish opens the document if begin has not, closes the array after
 * those elements and adds the totals. The helpers write into what their caller has open, so the
 * begin and end calls must pair within each of them. Text that several elements share is turned
 * into JSON once and then written as it stands.
 */
#include "reference_host/report/json_report.h"

#include <string>
#include <unordered_map>

#include "reference_host/report/json_members.h"
#include "reference_host/report/json_writer.h"
#include "reference_host/report/kind_texts.h"

namespace pe_kv_host {

namespace {

// An element or a total a line: a diff of two reports shows which changed.
constexpr std::size_t LINE_DEPTH = 2;
// Where the array of elements is open: a member of the document.
constexpr std::size_t ELEMENTS_DEPTH = 2;

// Writes a kind as its number and, under a second key, as text. texts.json gives that text as JSON
// already, so json_value must not quote it again.
void kind_member(JSON_WRITER& json, KIND_TEXTS& texts, std::string_view name,
                 std::string_view text_name, std::int32_t kind)
{
    json.literal_key(name);
    json.value(kind);
    json.literal_key(text_name);
    json.json_value(texts.json(kind));
}

// A classification code, null while unset.
void code_member(JSON_WRITER& json, std::string_view name, int code)
{
    json.literal_key(name);
    // A negative code counts as unset, while 0 is a code and goes out as 0.
    if (code < 0) {
        json.null();
    } else {
        json.value(code);
    }
}

// Keeps the order of the vector and drops no duplicates: a key that stands in it twice is written
// twice.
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

// The frequencies of a chunk's toggle rates as JSON strings, each quoted and
// escaped once: the records of a chunk share the texts of its few clocks,
// which stay put while it is laid out.
class FREQUENCY_TEXTS
{
public:
    const std::string& json(const TOGGLE_RATE_RECORD& rate)
    {
        // The map's key is the address of the shared text, not the text, so a lookup only hashes a
        // pointer; equal texts at two addresses merely get an entry each. An entry holds only
        // while its text stays alive, so the object must not outlast its chunk. The reference
        // returned stays valid as the map grows, which unordered_map guarantees.
        const auto [at, added] = m_json.try_emplace(rate.m_frequency.get());
        if (added) {
            at->second = json_string(rate.frequency());
        }
        return at->second;
    }

private:
    std::unordered_map<const std::string*, std::string> m_json;
};

void write_toggle_rates(JSON_WRITER& json, const ELEMENT_RECORD& element,
                        FREQUENCY_TEXTS& frequencies)
{
    json.literal_key("toggle_rates");
    json.begin_array();
    for (const TOGGLE_RATE_RECORD& rate : element.m_toggle_rates) {
        json.begin_object();
        json.literal_key("port");
        json.value(rate.m_port);
        json.literal_key("attribute");
        json.value(rate.m_attribute);
        json.literal_key("frequency");
        json.json_value(frequencies.json(rate));
        json.literal_key("rate");
        json.value(rate.m_rate);
        json.end_object();
    }
    json.end_array();
}

void write_power(JSON_WRITER& json, const ELEMENT_RECORD& element)
{
    json.literal_key("power");
    json.begin_array();
    for (const POWER_RECORD& power : element.m_power) {
        json.begin_object();
        json.literal_key("rail");
        json.value(power.m_rail);
        json.literal_key("state");
        json.literal_value(power_state_name(power.m_state));
        json.literal_key("before");
        json.value(power.m_before);
        json.literal_key("after");
        json.value(power.after());
        json.literal_key("factor");
        json.value(power.factor());
        json.literal_key("reason");
        // A null name means that there is no reason to give; the key is then written with null.
        if (const char* reason = factor_reason_name(factor_reason(power))) {
            json.literal_value(reason);
        } else {
            json.null();
        }
        json.literal_key("nominal_voltage");
        // The number in m_nominal counts only when m_supplied is set, and m_vid_max only with
        // m_vid_bin; otherwise null goes out, so that no reader takes an unset number for a
        // voltage.
        json.value(power.m_supplied ? std::optional<std::int32_t>(power.m_nominal) : std::nullopt);
        json.literal_key("vid_max_voltage");
        json.value(power.m_vid_bin ? std::optional<std::int32_t>(power.m_vid_max) : std::nullopt);
        json.end_object();
    }
    json.end_array();
}

void write_vexo(JSON_WRITER& json, const ELEMENT_RECORD& element)
{
    json.literal_key("vexo");
    // An element without this record has null here; one whose record holds no entries has empty
    // objects inside.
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

void write_debug_messages(JSON_WRITER& json, const ELEMENT_RECORD& element)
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

// `given` is written for each shape and tells a reader whether to look further: NOT_GIVEN adds no
// other key, and an array adds its length but not its contents. A TEXT of 12 goes out as "12" in
// quotes, a LITERAL of 12 without them.
void write_input(JSON_WRITER& json, const DESIGN_INPUT& input)
{
    json.begin_object();
    json.literal_key("pointer");
    json.value(input.m_pointer);
    json.literal_key("given");
    json.value(input.m_shape != DESIGN_INPUT::SHAPE::NOT_GIVEN);
    switch (input.m_shape) {
    case DESIGN_INPUT::SHAPE::NOT_GIVEN:
        break;
    case DESIGN_INPUT::SHAPE::TEXT:
        json.literal_key("value");
        json.value(input.m_value);
        break;
    case DESIGN_INPUT::SHAPE::LITERAL:
        json.literal_key("value");
        // An integer or a boolean, as JSON writes it already.
        json.json_value(input.m_value);
        break;
    case DESIGN_INPUT::SHAPE::ARRAY:
        json.literal_key("length");
        json.value(input.m_length);
        break;
    }
    json.end_object();
}

void write_internal_error(JSON_WRITER& json, const ELEMENT_RECORD& element)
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
    // The `file` and `line` above belong to the error itself, the members of this object to the
    // element's place in the design; the nesting keeps the two `line` keys apart.
    json.literal_key("design");
    json.begin_object();
    json.literal_key("pointer");
    json.value(error.m_element_pointer);
    json.literal_key("line");
    json.value(error.m_element_line);
    json.literal_key("column");
    json.value(error.m_element_column);
    json.end_object();
    json.literal_key("inputs");
    json.begin_array();
    for (const DESIGN_INPUT& input : error.m_inputs) {
        write_input(json, input);
    }
    json.end_array();
    json.end_object();
}

// `block_json`: the block's instance as a JSON string, which each of its
// elements writes once or twice.
void write_element(JSON_WRITER& json, const BLOCK_RESULT& block, std::string_view block_json,
                   const ELEMENT_RECORD& element, KIND_TEXTS& texts, FREQUENCY_TEXTS& frequencies)
{
    // The keys are the same for each element, with null or an empty array or object where there is
    // nothing to say, so a reader need not test whether a key is there.
    json.begin_object();
    json.literal_key("id");
    json.value(element.m_id);
    json.literal_key("block");
    json.json_value(block_json);
    json.literal_key("class");
    json.literal_value(element_class_name(block.m_class));
    json.literal_key("role");
    json.literal_value(element.m_is_top_level ? "top_level" : "sub_block");
    kind_member(json, texts, "kind", "kind_text", element.m_kind);
    kind_member(json, texts, "top_level_kind", "top_level_kind_text", element.m_top_level_kind);
    json.literal_key("instance_path");
    // An element without a path of its own is given its block's instance, so this member is never
    // null.
    if (element.m_instance_path) {
        json.value(*element.m_instance_path);
    } else {
        json.json_value(block_json);
    }
    json.literal_key("used");
    json.value(element.m_used);
    json.literal_key("status");
    json.literal_value(status_name(element.m_status));
    code_member(json, "category", element.m_category);
    code_member(json, "model_group", element.m_model_group);
    json.literal_key("ippwrmod_calls");
    json.begin_array();
    for (std::size_t call = 0; call < element.m_ippwrmod_calls.size(); ++call) {
        json.value(element.m_ippwrmod_calls[call]);
    }
    json.end_array();
    write_toggle_rates(json, element, frequencies);
    write_power(json, element);
    write_vexo(json, element);
    write_debug_messages(json, element);
    write_internal_error(json, element);
    json.end_object();
}

void write_hierarchy(JSON_WRITER& json, const REPORT_MODEL& model)
{
    json.literal_key("hierarchy_depth");
    json.value(model.hierarchy_depth());
    json.literal_key("hierarchy");
    json.begin_array();
    // The levels go out as a flat list in the model's order, each naming its parent. NO_PARENT is
    // a value of the same type as a parent, so it becomes null: as a number it would pass for one.
    for (const HIERARCHY_NODE& node : model.hierarchy()) {
        json.begin_object();
        json.literal_key("path");
        json.value(node.m_path.text());
        json.literal_key("depth");
        json.value(node.m_depth);
        json.literal_key("parent");
        if (node.m_parent == HIERARCHY_NODE::NO_PARENT) {
            json.null();
        } else {
            json.value(node.m_parent);
        }
        part_members(json, node.m_elements, node.m_internal_errors, node.m_power);
        json.end_object();
    }
    json.end_array();
}

// Only a what-if run has it: the voltages that stood in place of the
// design's, in its voltage unit.
void write_what_if(JSON_WRITER& json, const WHAT_IF& what_if)
{
    if (what_if.empty()) {
        return;
    }
    json.literal_key("what_if");
    json.begin_object();
    json.literal_key("vid_max_voltage");
    json.value(what_if.m_vid_max);
    json.literal_key("supplies");
    json.begin_object();
    for (const auto& [rail, voltage] : what_if.m_supplies) {
        json.key(std::to_string(rail));
        json.value(voltage);
    }
    json.end_object();
    json.end_object();
}

void write_block(JSON_WRITER& json, const BLOCK_RESULT& block, KIND_TEXTS& texts,
                 FREQUENCY_TEXTS& frequencies)
{
    // A block with 500 elements has its instance quoted and escaped once, here, and each element
    // copies the result.
    const std::string block_json = json_string(block.m_instance);
    for (const ELEMENT_RECORD& element : block.m_elements) {
        write_element(json, block, block_json, element, texts, frequencies);
    }
}

} // namespace

JSON_REPORT::JSON_REPORT(REPORT_OUTPUT& output, const REPORT_OPTIONS&, const DESIGN_UNITS&)
    : m_json(output, LINE_DEPTH)
{}

void JSON_REPORT::begin()
{
    // A second call does nothing, so finish can call begin without knowing whether it has run.
    if (m_begun) {
        return;
    }
    m_begun = true;
    m_json.begin_object();
    // The version stands before the elements, so that a reader going through the document in order
    // knows the format when it meets them.
    m_json.literal_key("format_version");
    m_json.value(JSON_REPORT_FORMAT_VERSION);
    m_json.literal_key("elements");
    m_json.begin_array();
}

void JSON_REPORT::write_blocks(const BLOCK_LIST& blocks, CHUNK_TEXT& text) const
{
    // ELEMENTS_DEPTH starts this writer two levels deep, inside the object and the array that
    // begin opens through m_json: were begin to open another level, the constant would have to
    // follow. LINE_DEPTH is the same in both writers, so their lines break alike.
    JSON_WRITER json(text.output(), LINE_DEPTH, ELEMENTS_DEPTH);
    KIND_TEXTS texts;
    FREQUENCY_TEXTS frequencies;
    for (const BLOCK_RESULT* block : blocks) {
        write_block(json, *block, texts, frequencies);
    }
    text.end_piece(CHUNK_TEXT::SHOWS::TEXT);
}

void JSON_REPORT::finish(const REPORT_MODEL& model, REPORT_BODY& body)
{
    // Opens the document if nothing has yet, so that a design without elements still gives a whole
    // document with an empty array.
    begin();
    // The elements were laid out by the writers of write_blocks, so m_json has seen none of them
    // and is told of them before it closes the array.
    if (!body.empty()) {
        m_json.elements_written();
    }
    // The array must be closed before the totals: from here on the members belong to the
    // document's object again.
    m_json.end_array();
    write_rail_totals(m_json, model);
    m_json.literal_key("internal_errors");
    m_json.value(model.internal_errors());
    m_json.literal_key("overflows");
    m_json.value(model.overflows());
    m_json.literal_key("negative_powers");
    m_json.value(model.negative_powers());
    m_json.literal_key("negative_voltages");
    m_json.value(model.negative_voltages());
    write_rail_voltages(m_json, model);
    write_hierarchy(m_json, model);
    write_selections(m_json, model);
    write_program(m_json);
    write_design(m_json, model.heading());
    write_what_if(m_json, model.heading().m_what_if);
    m_json.end_object();
    m_json.end_document();
}

} // namespace pe_kv_host
