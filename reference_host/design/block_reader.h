#pragma once

#include <cstddef>

#include "reference_host/design/design_block.h"
#include "reference_host/json/json_value.h"

namespace pe_kv_host {

// Reads block `index` of a design, checked and with its defaults applied;
// what is not a block throws JSON_ERROR.
DESIGN_BLOCK read_block(JSON_VALUE value, std::size_t index);

} // namespace pe_kv_host
