#include "reference_host/report/json_members.h"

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
    json.begin_array();
    if (!units.m_power) {
        json.value("power");
    }
    if (!units.m_voltage) {
        json.value("voltage");
    }
    json.end_array();
    json.end_object();
    json.end_object();
}

} // namespace pe_kv_host
