#pragma once

#include <string>

#include "reference_host/report/people_summary.h"
#include "reference_host/report/readable_numbers.h"

namespace pe_kv_host {

// The summary's table of hierarchy levels as a tree that opens and closes
// (nested <details>, no script needed), each level with a bar of its share
// after the scaling and its exact sums in data attributes.
std::string hierarchy_tree(const SUMMARY_TABLE& table, const READABLE_NUMBERS& numbers);

} // namespace pe_kv_host
