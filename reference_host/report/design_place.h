// Where in the design an element's internal error stands, as the reports
// and the error message of a run say it.
#pragma once

#include <string>
#include <vector>

#include "reference_host/flow/element_record.h"

namespace pe_kv_host {

// "line 12, column 5, /blocks/0/sub_blocks/1": the element's object.
std::string design_place_text(const INTERNAL_ERROR_RECORD& error);

// `/blocks/0/kind_attributes/7 = "156.25 Mhz"`, "/blocks/0/supplies/4097 (not
// given)", "/blocks/0/sub_blocks/1/port_attr_map/ports (4 elements)". A text
// of the design is echoed escaped and cut as messages echo it.
std::string design_input_text(const DESIGN_INPUT& input);

// Every input's text, "; " between them; empty when there are none.
std::string design_inputs_text(const std::vector<DESIGN_INPUT>& inputs);

} // namespace pe_kv_host
