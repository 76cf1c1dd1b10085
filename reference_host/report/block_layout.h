#pragma once

#include "reference_host/flow/block_records.h"

namespace pe_kv_host {

// What a writer whose text of a block depends on that block alone writes of
// each block, into an output of its own and on whichever thread has the
// block's records: the writer then takes the text in the design's order
// (REPORT_WRITER::laid_out), and blocks are laid out on several threads at
// once.
class BLOCK_LAYOUT
{
public:
    BLOCK_LAYOUT() = default;
    BLOCK_LAYOUT(const BLOCK_LAYOUT&) = delete;
    BLOCK_LAYOUT& operator=(const BLOCK_LAYOUT&) = delete;
    virtual ~BLOCK_LAYOUT() = default;

    virtual void block(const BLOCK_RECORDS& block) = 0;
};

} // namespace pe_kv_host
