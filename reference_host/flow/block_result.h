#pragma once

#include <string>
#include <vector>

#include "reference_host/design/element_class.h"
#include "reference_host/flow/element_record.h"

namespace pe_kv_host {

// What running one block gives: its instance and class, and the record of
// each of its elements, in the design's order. Nothing here points into the
// design, which goes once the block has run.
struct BLOCK_RESULT
{
    std::string m_instance;
    ELEMENT_CLASS m_class = ELEMENT_CLASS::VOSKA3;
    std::vector<ELEMENT_RECORD> m_elements;
};

} // namespace pe_kv_host
