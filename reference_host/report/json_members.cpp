/*
 * Writes members into whatever JSON object the caller has open: each function puts down one or
 * more keys with their values and closes what it opened itself. sum_members is the common part,
 * used for rails directly and for selections and levels through part_members. Names spelled in the
 * code go through literal_key, those made from data through key.
 */
#include "reference_host/report/json_members.h"

#include <cmath>
#include <optional>

namespace pe_kv_host {

void sum_members(JSON_WRITER& json, const POWER_TOTAL& power)
{
    json.literal_key("before");
    json.value(power.m_before);
    json.literal_key("after");
    json.value(power.m_after);
    json.literal_key("left_out");
    json.value(power.m_left_out);
    json.literal_key("overflowed");
    json.value(power.m_overflowed);
    json.literal_key("sum_overflowed");
    json.value(power.sum_overflowed());
}

// A part of the design with its counts and sums: a level, a selection.
void part_members(JSON_WRITER& json, std::size_t elements, std::size_t internal_errors,
                  const POWER_TOTAL& power)
{
    json.literal_key("elements");
    json.value(elements);
    json.literal_key("internal_errors");
    json.value(internal_errors);
    sum_members(json, power);
}

void write_rail_totals(JSON_WRITER& json, const REPORT_MODEL& model)
{
    json.literal_key("totals");
    json.begin_array();
    // A rail's count of elements is the one that its power carries, and there is no count of
    // internal errors to go with it, so this calls sum_members and not part_members.
    for (const RAIL_TOTAL& total : model.rail_totals()) {
        json.begin_object();
        json.literal_key("rail");
        json.value(total.m_rail);
        json.literal_key("elements");
        json.value(total.m_power.m_elements);
        sum_members(json, total.m_power);
        json.end_object();
    }
    json.end_array();
}

void write_selections(JSON_WRITER& json, const REPORT_MODEL& model)
{
    // Without a selection the member is still written, as an empty array.
    json.literal_key("selections");
    json.begin_array();
    for (const SELECTION_TOTAL& selection : model.selection_totals()) {
        json.begin_object();
        json.literal_key("pattern");
        json.value(selection.m_pattern);
        part_members(json, selection.m_elements, selection.m_internal_errors, selection.m_power);
        json.end_object();
    }
    json.end_array();
}

void write_program(JSON_WRITER& json)
{
    json.literal_key("program");
    json.begin_object();
    json.literal_key("name");
    json.value("pe-kv-host");
    json.literal_key("version");
    json.value(program_version());
    json.end_object();
}

void write_design(JSON_WRITER& json, const REPORT_HEADING& heading)
{
    json.literal_key("design");
    json.begin_object();
    json.literal_key("file");
    json.value(heading.m_design_file);
    json.literal_key("description");
    json.value(heading.m_description);
    const DESIGN_UNITS& units = heading.m_units;
    json.literal_key("units");
    json.begin_object();
    json.literal_key("power");
    json.value(unit_name(units.power()));
    json.literal_key("voltage");
    json.value(unit_name(units.voltage()));
    json.literal_key("toggle_rate");
    json.value("Mtr/s");
    json.literal_key("assumed");
    // The unit names above are written whether the design gave them or not; this array names those
    // that it did not give. A design that gives only its voltage unit yields an array with "power"
    // alone.
    json.begin_array();
    if (!units.m_power) {
        json.value("power");
    }
    if (!units.m_voltage) {
        json.value("voltage");
    }
    json.end_array();
    json.end_object();
    json.literal_key("rail_names");
    json.begin_object();
    // JSON keys are strings, so rail 3 becomes the key "3".
    for (const auto& [rail, name] : heading.m_rail_names) {
        json.key(std::to_string(rail));
        json.value(name);
    }
    json.end_object();
    json.end_object();
}

namespace {

// Both keys are written even without a range, each with null, so a reader finds the same members
// for a rail that has no voltage.
void range_members(JSON_WRITER& json, std::string_view low, std::string_view high,
                   const std::optional<RAIL_VOLTAGES::RANGE>& range)
{
    json.literal_key(low);
    json.value(range ? std::optional<std::int32_t>(range->m_low) : std::nullopt);
    json.literal_key(high);
    json.value(range ? std::optional<std::int32_t>(range->m_high) : std::nullopt);
}

} // namespace

void write_rail_voltages(JSON_WRITER& json, const REPORT_MODEL& model)
{
    const DESIGN_UNITS& units = model.heading().m_units;
    // Power over voltage gives a current whose exponent is the difference of the two: with powers
    // at exponent -6 and voltages at -3 the factor is 0.001, and a stored current of 2500 goes out
    // as 2.5 A.
    const double to_amperes =
        std::pow(10.0, unit_exponent(units.power()) - unit_exponent(units.voltage()));
    json.literal_key("rail_voltages");
    json.begin_array();
    for (const RAIL_TOTAL& rail : model.rail_totals()) {
        const RAIL_VOLTAGES& voltages = rail.m_voltages;
        json.begin_object();
        json.literal_key("rail");
        json.value(rail.m_rail);
        range_members(json, "nominal_low", "nominal_high", voltages.m_nominal);
        range_members(json, "vid_max_low", "vid_max_high", voltages.m_vid_max);
        json.literal_key("current_before");
        // The currents are converted only here, as they are written; the model's own values stay
        // in the design's units.
        json.value(voltages.m_current_before * to_amperes);
        json.literal_key("current_after");
        json.value(voltages.m_current_after * to_amperes);
        json.literal_key("without_voltage");
        json.value(voltages.m_without_voltage);
        json.literal_key("negative_voltages");
        json.value(voltages.m_negative);
        json.end_object();
    }
    json.end_array();
}

} // namespace pe_kv_host
