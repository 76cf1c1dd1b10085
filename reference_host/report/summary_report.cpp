/*
 * Writes the whole summary from the finished model in one pass. The constructor sets up the JSON
 * writer and keeps the options, the block step adds no text, and finish opens the document's
 * object, calls the helpers and closes it. Each helper writes its members into the object that is
 * already open and leaves it open, so the order of the calls in finish is the order of the members
 * in the document.
 */
#include "reference_host/report/summary_report.h"

#include "reference_host/report/hierarchy_cut.h"
#include "reference_host/report/json_members.h"
#include "reference_host/report/json_report.h"

namespace pe_kv_host {

namespace {

// A rail, a class, a level a line: a diff of two summaries shows which
// changed.
constexpr std::size_t LINE_DEPTH = 2;

// One member per status stands between the element count and the overflow counts, its key taken
// from status_name.
void write_counts(JSON_WRITER& json, const REPORT_MODEL& model)
{
    json.literal_key("counts");
    json.begin_object();
    json.literal_key("blocks");
    json.value(model.block_count());
    json.literal_key("elements");
    json.value(model.element_count());
    // The index is cast straight to the status, so the enumerators must run from zero without gaps
    // up to ELEMENT_STATUS_COUNT.
    for (std::size_t status = 0; status < ELEMENT_STATUS_COUNT; ++status) {
        json.literal_key(status_name(ELEMENT_STATUS(status)));
        json.value(model.count(ELEMENT_STATUS(status)));
    }
    json.literal_key("overflows");
    json.value(model.overflows());
    json.literal_key("negative_powers");
    json.value(model.negative_powers());
    json.literal_key("negative_voltages");
    json.value(model.negative_voltages());
    json.end_object();
}

void write_classes(JSON_WRITER& json, const REPORT_MODEL& model)
{
    json.literal_key("classes");
    json.begin_array();
    // Goes by the table of classes, not by what the design holds: a class without elements still
    // gets its object, and the order follows the table.
    for (const ELEMENT_CLASS_INFO& info : element_classes()) {
        json.begin_object();
        json.literal_key("class");
        json.value(info.m_name);
        json.literal_key("elements");
        json.value(model.count(info.m_class));
        json.literal_key("internal_errors");
        json.value(model.count(info.m_class, ELEMENT_STATUS::INTERNAL_ERROR));
        sum_members(json, model.class_total(info.m_class));
        json.end_object();
    }
    json.end_array();
}

// Writes `top` beside the list so that a reader can tell how far the list was cut.
void write_hierarchy(JSON_WRITER& json, const REPORT_MODEL& model, std::size_t top)
{
    json.literal_key("hierarchy_depth");
    json.value(model.hierarchy_depth());
    json.literal_key("hierarchy_top");
    json.value(top);
    json.literal_key("hierarchy");
    json.begin_array();
    for (const HIERARCHY_ENTRY& entry : cut_hierarchy(model.hierarchy(), top)) {
        json.begin_object();
        json.literal_key("path");
        // An entry without a node stands for several folded together, so it has no path of its own
        // and gets null.
        if (entry.m_node != nullptr) {
            json.value(entry.m_node->m_path.text());
        } else {
            json.null();
        }
        json.literal_key("depth");
        json.value(entry.m_level);
        json.literal_key("parent");
        // Depth starts at 1, and an entry there has nothing above it. Deeper entries name their
        // parent, which is what places a folded entry in the tree.
        if (entry.m_level == 1) {
            json.null();
        } else {
            json.value(entry.m_parent.text());
        }
        json.literal_key("levels");
        // A node counts as one level and a folded entry as the number it replaces: with m_more at
        // 3, the line has a null path and levels 3.
        json.value(entry.m_node != nullptr ? std::size_t(1) : entry.m_more);
        part_members(json, entry.m_elements, entry.m_internal_errors, entry.m_power);
        json.end_object();
    }
    json.end_array();
}

// Writes the overall count first, then one object per group with its count and the first element's
// id, and last the count the model keeps apart from the groups.
void write_errors(JSON_WRITER& json, const REPORT_MODEL& model)
{
    json.literal_key("internal_errors");
    json.value(model.internal_errors());
    json.literal_key("error_checks");
    json.begin_array();
    for (const ERROR_GROUP& group : model.error_groups()) {
        json.begin_object();
        json.literal_key("elements");
        json.value(group.m_count);
        json.literal_key("first");
        json.value(group.m_first_id);
        json.literal_key("operation");
        json.value(operation_name(group.m_operation));
        json.literal_key("module");
        json.value(group.m_module);
        json.literal_key("file");
        json.value(group.m_file);
        json.literal_key("line");
        json.value(group.m_line);
        json.literal_key("message");
        json.value(group.m_message);
        json.end_object();
    }
    json.end_array();
    json.literal_key("other_error_checks");
    json.value(model.other_errors());
}

} // namespace

// The units go unused: what the summary says of the design comes from the model's heading in
// finish.
SUMMARY_REPORT::SUMMARY_REPORT(REPORT_OUTPUT& output, const REPORT_OPTIONS& options,
                               const DESIGN_UNITS&)
    : m_json(output, LINE_DEPTH), m_options(options)
{}

void SUMMARY_REPORT::write_blocks(const BLOCK_LIST&, CHUNK_TEXT&) const {}

// Needs a complete model, since the counts and totals are written as they stand. The body is
// ignored because write_blocks gives it nothing.
void SUMMARY_REPORT::finish(const REPORT_MODEL& model, REPORT_BODY&)
{
    m_json.begin_object();
    // The report's version, whose members of the same names it shares, so
    // that a reader of reports (pe-kv-host compare) reads its totals.
    m_json.literal_key("format_version");
    m_json.value(JSON_REPORT_FORMAT_VERSION);
    m_json.literal_key("summary_format_version");
    m_json.value(JSON_SUMMARY_FORMAT_VERSION);
    write_program(m_json);
    write_design(m_json, model.heading());
    write_counts(m_json, model);
    m_json.literal_key("total");
    m_json.begin_object();
    sum_members(m_json, model.total());
    m_json.end_object();
    write_rail_totals(m_json, model);
    write_rail_voltages(m_json, model);
    write_classes(m_json, model);
    write_hierarchy(m_json, model, m_options.m_top);
    write_selections(m_json, model);
    write_errors(m_json, model);
    m_json.end_object();
    m_json.end_document();
}

} // namespace pe_kv_host
