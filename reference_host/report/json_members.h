// The members that the JSON report and the JSON summary write alike.
#pragma once

#include <cstddef>

#include "reference_host/report/json_writer.h"
#include "reference_host/report/report_model.h"

namespace pe_kv_host {

// The members of a sum that every total has: before, after, left_out,
// overflowed, sum_overflowed.
void sum_members(JSON_WRITER& json, const POWER_TOTAL& power);
// A part of the design with its counts and sums: a level, a selection.
void part_members(JSON_WRITER& json, std::size_t elements, std::size_t internal_errors,
                  const POWER_TOTAL& power);
// The "totals" member: per rail, its elements and its sums. A reader of
// reports (pe-kv-host compare) reads a summary's by the same name.
void write_rail_totals(JSON_WRITER& json, const REPORT_MODEL& model);
// The "selections" member: the total of each --instance pattern.
void write_selections(JSON_WRITER& json, const REPORT_MODEL& model);
// The "rail_voltages" member: per rail, the ranges of the voltages that its
// powers were given and the currents that they draw, in A.
void write_rail_voltages(JSON_WRITER& json, const REPORT_MODEL& model);
// The "program" and "design" members.
void write_program(JSON_WRITER& json);
void write_design(JSON_WRITER& json, const REPORT_HEADING& heading);

} // namespace pe_kv_host
