#pragma once

#include <memory>
#include <stdexcept>
#include <string_view>

#include "reference_host/report/block_layout.h"
#include "reference_host/report/report_model.h"
#include "reference_host/report/report_output.h"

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

    // For a writer whose text of a block depends on that block alone, a
    // layout of blocks apart that writes into `output`, one for each thread
    // that lays blocks out; null for a writer that lays them out in turn.
    virtual std::unique_ptr<BLOCK_LAYOUT> layout_apart(REPORT_OUTPUT& output) const
    {
        static_cast<void>(output);
        return nullptr;
    }
    // Takes, in place of block() for them, the text that a layout apart
    // wrote of the next blocks.
    virtual void laid_out(std::string_view text)
    {
        static_cast<void>(text);
        throw std::logic_error("a writer that lays no block out apart");
    }
    // `model`: everything but the blocks' records, which it may no longer
    // hold.
    virtual void finish(const REPORT_MODEL& model) = 0;
};

} // namespace pe_kv_host
