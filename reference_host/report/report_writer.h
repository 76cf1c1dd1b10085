#pragma once

#include "reference_host/report/report_model.h"

namespace pe_kv_host {

// Lays a report out in one format, as the run goes: each block once its
// records are all in, in the design's order, then the rest from the model
// once the last block is in. A writer keeps nothing of a block past its
// call but what it has written: JSON and CSV write the elements as the
// blocks come; the reports for people open with a summary, so they write
// everything at the end from the model's sums and the few elements that it
// keeps, and spool what they show of each block to a temporary file.
class REPORT_WRITER
{
public:
    REPORT_WRITER() = default;
    REPORT_WRITER(const REPORT_WRITER&) = delete;
    REPORT_WRITER& operator=(const REPORT_WRITER&) = delete;
    virtual ~REPORT_WRITER() = default;

    virtual void block(const BLOCK_RECORD& block) = 0;
    // `model`: everything but the blocks' records, which it may no longer
    // hold.
    virtual void finish(const REPORT_MODEL& model) = 0;
};

} // namespace pe_kv_host
