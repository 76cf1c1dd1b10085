/*
 * Writes a comparison as one JSON object, streamed member by member through a JSON_WRITER with no
 * tree built first. write_compare_json lays out the top level and hands the nested parts to the
 * helpers, each of which writes one complete value, so a caller must have written the key first
 * unless it is inside an array. The helpers that take a name write the key themselves. Something
 * absent is written as null rather than left out, which keeps the members the same for every
 * element.
 */
#include "reference_host/compare/compare_json.h"

#include "reference_host/report/json_writer.h"

namespace pe_kv_host {

namespace {

// Describes one report as it was read, apart from any list of differences.
void write_side(JSON_WRITER& json, const COMPARED_SIDE& side)
{
    json.begin_object();
    json.literal_key("file");
    json.value(side.m_name);
    json.literal_key("format_version");
    json.value(side.m_format_version);
    json.literal_key("summary");
    json.value(side.m_summary);
    // The side's own unit, which for the new report may differ from the top-level power_unit. The
    // powers in the lists are in the top-level one.
    json.literal_key("power_unit");
    json.literal_value(unit_name(side.m_power_unit));
    json.literal_key("elements");
    json.value(side.m_elements);
    json.literal_key("internal_errors");
    json.value(side.m_internal_errors);
    json.literal_key("overflows");
    json.value(side.m_overflows);
    json.end_object();
}

// Used for the overall total and for the items of each list of sums, so a member added here
// appears in all of them. `change` is new_after minus old_after: 5 before and 3 now gives -2.
void write_total(JSON_WRITER& json, const TOTAL_CHANGE& total)
{
    json.begin_object();
    json.literal_key("name");
    json.value(total.m_name.text());
    json.literal_key("differs");
    json.value(total.m_differs);
    json.literal_key("old_before");
    json.value(total.m_old_before);
    json.literal_key("new_before");
    json.value(total.m_new_before);
    json.literal_key("old_after");
    json.value(total.m_old_after);
    json.literal_key("new_after");
    json.value(total.m_new_after);
    json.literal_key("change");
    json.value(total.change());
    json.literal_key("old_elements");
    json.value(total.m_old_elements);
    json.literal_key("new_elements");
    json.value(total.m_new_elements);
    json.end_object();
}

// An empty list still gives its key with an empty array, so a reader need not test for the member.
void write_totals(JSON_WRITER& json, const char* name, const std::vector<TOTAL_CHANGE>& totals)
{
    json.literal_key(name);
    json.begin_array();
    for (const TOTAL_CHANGE& total : totals) {
        write_total(json, total);
    }
    json.end_array();
}

void write_power(JSON_WRITER& json, const std::optional<COMPARED_POWER>& power)
{
    // Null says that this side has no such power entry, which differs from an entry whose figures
    // are zero.
    if (!power) {
        json.null();
        return;
    }
    json.begin_object();
    json.literal_key("state");
    json.value(power->m_state);
    json.literal_key("before");
    json.value(power->m_before);
    json.literal_key("after");
    json.value(power->m_after);
    json.literal_key("factor");
    json.value(power->m_factor);
    json.end_object();
}

// Null where the side had no internal error, so an error that appeared reads as null under
// old_internal_error and as an object under new_internal_error.
void write_error(JSON_WRITER& json, const std::optional<COMPARED_ERROR>& error)
{
    if (!error) {
        json.null();
        return;
    }
    json.begin_object();
    json.literal_key("operation");
    json.value(error->m_operation);
    json.literal_key("file");
    json.value(error->m_file);
    json.literal_key("line");
    json.value(error->m_line);
    json.literal_key("message");
    json.value(error->m_message);
    json.literal_key("design");
    // An empty design pointer marks an error with no place in the design. The whole member is then
    // null, and the line, which means nothing without the pointer, is not written.
    if (error->m_design_pointer.empty()) {
        json.null();
    } else {
        json.begin_object();
        json.literal_key("pointer");
        json.value(error->m_design_pointer);
        json.literal_key("line");
        json.value(error->m_design_line);
        json.end_object();
    }
    json.end_object();
}

void write_text_or_null(JSON_WRITER& json, const std::optional<std::string>& text)
{
    if (text) {
        json.value(*text);
    } else {
        json.null();
    }
}

// Writes the element in full whichever list it stands in: one found both among the elements and
// among the internal errors is written twice, with the same members.
void write_element(JSON_WRITER& json, const ELEMENT_CHANGE& change)
{
    json.begin_object();
    json.literal_key("change");
    json.literal_value(change_kind_name(change.m_kind));
    json.literal_key("block");
    json.value(change.m_block);
    json.literal_key("instance_path");
    json.value(change.m_instance_path);
    json.literal_key("kind");
    json.value(change.m_element_kind);
    json.literal_key("class");
    json.value(change.m_class);
    json.literal_key("role");
    json.value(change.m_role);
    json.literal_key("old_status");
    // The status is a plain string that cannot say it is absent, so the kind decides: an added
    // element has no old status and a removed one no new status. Wrapping the string as an
    // optional gives both arms of the choice one type.
    write_text_or_null(json, change.m_kind == ELEMENT_CHANGE_KIND::ADDED
                                 ? std::nullopt
                                 : std::optional<std::string>(change.m_old_status));
    json.literal_key("new_status");
    write_text_or_null(json, change.m_kind == ELEMENT_CHANGE_KIND::REMOVED
                                 ? std::nullopt
                                 : std::optional<std::string>(change.m_new_status));
    // The figure that orders the elements list, written so that a reader can merge or sort again
    // without working it out.
    json.literal_key("magnitude");
    json.value(change.m_magnitude);
    json.literal_key("power");
    json.begin_array();
    // Unlike the HTML table, this keeps the entries that did not change; `differs` tells them
    // apart.
    for (const POWER_CHANGE& power : change.m_power) {
        json.begin_object();
        json.literal_key("rail");
        json.value(power.m_rail);
        json.literal_key("differs");
        json.value(power.m_differs);
        json.literal_key("old");
        write_power(json, power.m_old);
        json.literal_key("new");
        write_power(json, power.m_new);
        json.end_object();
    }
    json.end_array();
    json.literal_key("old_internal_error");
    write_error(json, change.m_old_error);
    json.literal_key("new_internal_error");
    write_error(json, change.m_new_error);
    json.literal_key("report_entries");
    json.begin_array();
    // An entry that appeared has null as its old value and one that went has null as its new
    // value, so neither is confused with an empty text.
    for (const ENTRY_CHANGE& entry : change.m_entries) {
        json.begin_object();
        json.literal_key("name");
        json.value(entry.m_name);
        json.literal_key("old");
        write_text_or_null(json, entry.m_old);
        json.literal_key("new");
        write_text_or_null(json, entry.m_new);
        json.end_object();
    }
    json.end_array();
    json.end_object();
}

void write_elements(JSON_WRITER& json, const char* name, const std::vector<ELEMENT_CHANGE>& list)
{
    json.literal_key(name);
    json.begin_array();
    for (const ELEMENT_CHANGE& change : list) {
        write_element(json, change);
    }
    json.end_array();
}

} // namespace

void write_compare_json(const COMPARE_RESULT& result, REPORT_OUTPUT& output)
{
    JSON_WRITER json(output, 2);
    json.begin_object();
    // Comes first, so that a reader going through the stream can check the version before relying
    // on any other member.
    json.literal_key("compare_format_version");
    json.value(COMPARE_JSON_FORMAT_VERSION);
    json.literal_key("differs");
    json.value(result.differs());
    json.literal_key("old");
    write_side(json, result.m_old);
    json.literal_key("new");
    write_side(json, result.m_new);
    // The unit of the powers in the total, the lists and the elements.
    json.literal_key("power_unit");
    json.literal_value(unit_name(result.m_power_unit));
    json.literal_key("totals_only");
    json.value(result.m_totals_only);
    // The limits under which the differences were judged. They are written with the depth and the
    // instance patterns so that the result can be read without the command line that made it.
    json.literal_key("tolerance");
    json.begin_object();
    json.literal_key("abs");
    json.value(result.m_tolerance.m_abs);
    json.literal_key("rel");
    json.value(result.m_tolerance.m_rel);
    json.end_object();
    json.literal_key("depth");
    json.value(result.m_depth);
    json.literal_key("instances");
    json.begin_array();
    for (const std::string& pattern : result.m_instances) {
        json.value(pattern);
    }
    json.end_array();
    const CHANGE_COUNTS& counts = result.m_counts;
    json.literal_key("counts");
    json.begin_object();
    // The order of the pairs is the order of the members. The counts are not cut as the lists are,
    // so `changed` may be 30 while the elements list holds 10.
    for (const auto& [name, count] :
         {std::pair("matched", counts.m_matched), std::pair("changed", counts.m_changed),
          std::pair("added", counts.m_added), std::pair("removed", counts.m_removed),
          std::pair("errors_appeared", counts.m_errors_appeared),
          std::pair("errors_gone", counts.m_errors_gone),
          std::pair("errors_changed", counts.m_errors_changed),
          std::pair("entries_changed", counts.m_entries_changed),
          std::pair("blocks_changed", counts.m_blocks_changed)}) {
        json.literal_key(name);
        json.value(count);
    }
    json.end_object();
    json.literal_key("total");
    write_total(json, result.m_total);
    write_totals(json, "rails", result.m_rails);
    write_totals(json, "classes", result.m_classes);
    // Written whole: the cut to m_top that the HTML page makes is not applied here.
    write_totals(json, "levels", result.m_levels);
    write_totals(json, "blocks", result.m_blocks);
    write_elements(json, "elements", result.m_elements);
    // The same layout as the elements list, but in the order of the reports rather than by
    // magnitude.
    write_elements(json, "internal_errors", result.m_errors);
    json.end_object();
    // Comes last, once the outermost object is closed.
    json.end_document();
}

} // namespace pe_kv_host
