#pragma once

#include <vector>

#include "reference_host/flow/block_result.h"
#include "reference_host/report/chunk_text.h"
#include "reference_host/report/report_body.h"
#include "reference_host/report/report_model.h"

namespace pe_kv_host {

// The blocks of a chunk, wherever their records are held.
using BLOCK_LIST = std::vector<const BLOCK_RESULT*>;

// Writes a report in one format. The body (the elements, or what a report
// for people shows of some) is written a chunk of blocks at a time, from
// their records alone, on whichever thread has them; the report's body adds
// the chunks' texts in the design's order, and the writer finishes the
// report from the model.
class REPORT_WRITER
{
public:
    REPORT_WRITER() = default;
    REPORT_WRITER(const REPORT_WRITER&) = delete;
    REPORT_WRITER& operator=(const REPORT_WRITER&) = delete;
    virtual ~REPORT_WRITER() = default;

    virtual BODY_RULES body_rules() const = 0;
    // Writes what comes before a body that goes straight into the report.
    virtual void begin() {}
    // Writes `blocks` into `text`: keeps nothing, and may run on several
    // threads at once.
    virtual void write_blocks(const BLOCK_LIST& blocks, CHUNK_TEXT& text) const = 0;
    // `model`: everything but the blocks' records, which it may no longer
    // hold; `body`: what the report's body took.
    virtual void finish(const REPORT_MODEL& model, REPORT_BODY& body) = 0;
};

} // namespace pe_kv_host
