#pragma once

#include <any>
#include <cstddef>
#include <vector>

#include "reference_host/design/design.h"
#include "reference_host/flow/block_records.h"

namespace pe_kv_host {

// A run of whole blocks of a design that a streaming run reads, runs and
// hands over as one: the blocks as read, until they have run, then their
// records.
struct FLOW_CHUNK
{
    // The engine's number of the chunk's first element.
    int m_first_id = 1;
    std::size_t m_element_count = 0;
    // The blocks as the design gives them; emptied once they have run.
    DESIGN m_design;
    // The records of the blocks, in order, once they have run.
    std::vector<BLOCK_RECORDS> m_blocks;
    // What the consumer's prepare() made of the records, for its take().
    std::any m_prepared;
};

} // namespace pe_kv_host
