#pragma once

#include "reference_host/report/kind_texts.h"
#include "reference_host/report/readable_numbers.h"
#include "reference_host/report/report_model.h"
#include "reference_host/report/report_output.h"

namespace pe_kv_host {

// The detail of one element in the text report: a line per item, small
// tables for its toggle rates and its power, its report entries, debug
// messages and internal error.
void write_element_detail(REPORT_OUTPUT& output, const BLOCK_RESULT& block,
                          const ELEMENT_RECORD& element, KIND_TEXTS& texts,
                          const READABLE_NUMBERS& numbers);

} // namespace pe_kv_host
