#pragma once

#include "reference_host/flow/flow_chunk.h"

namespace pe_kv_host {

// What a streaming run hands its chunks to once they have run. The records
// are the consumer's to move from; everything goes after take().
class CHUNK_CONSUMER
{
public:
    virtual ~CHUNK_CONSUMER() = default;

    // Right after the chunk has run, on the thread that ran it, while other
    // threads run and prepare other chunks: the work that needs no order,
    // such as laying the records out, which it may keep in m_prepared.
    virtual void prepare(FLOW_CHUNK& chunk) { static_cast<void>(chunk); }
    // The chunks in the design's order, on the thread that called the run.
    virtual void take(FLOW_CHUNK& chunk) = 0;

protected:
    CHUNK_CONSUMER() = default;
    CHUNK_CONSUMER(const CHUNK_CONSUMER&) = default;
    CHUNK_CONSUMER& operator=(const CHUNK_CONSUMER&) = default;
};

} // namespace pe_kv_host
