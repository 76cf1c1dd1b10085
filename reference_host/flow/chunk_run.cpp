/*
 * Runs one chunk through FLOW_RUN and sorts the element records that it hands over into one
 * BLOCK_RESULT per block. An internal error that ends the run goes to the shared EARLIEST_STOP,
 * and the caller then gets no records.
 */
#include "reference_host/flow/chunk_run.h"

#include <utility>

#include "reference_host/flow/earliest_stop.h"
#include "reference_host/flow/flow_run.h"
#include "reference_host/flow/flow_stopped.h"

namespace pe_kv_host {

std::optional<std::vector<BLOCK_RESULT>> run_chunk(const DESIGN& chunk, int first_id,
                                                   bool keep_going, EARLIEST_STOP& stop)
{
    const ENGINE_FLOW::OPTIONS options{keep_going, nullptr};
    std::vector<BLOCK_RESULT> records;
    records.reserve(chunk.m_blocks.size());
    bool complete = false;
    try {
        const DESIGN_BLOCK* current = nullptr;
        complete = FLOW_RUN(chunk, options, first_id, &stop)
                       .run([&](const DESIGN_BLOCK& block, ELEMENT_RECORD record) {
                           // A change of block address opens a new result, so the records of one
                           // block must arrive together. A block that yields no record gets no
                           // result.
                           if (&block != current) {
                               current = &block;
                               BLOCK_RESULT& block_result = records.emplace_back();
                               block_result.m_instance = block.m_instance;
                               block_result.m_class = block.m_class;
                               block_result.m_elements.reserve(block.element_count());
                           }
                           records.back().m_elements.push_back(std::move(record));
                       });
    } catch (FLOW_STOPPED& stopped) {
        stop.keep_if_earlier(std::move(stopped));
    }
    // Even a chunk that ran to its end gives nothing once `stop` holds an error from another
    // chunk.
    if (!complete || stop.stopped()) {
        return std::nullopt;
    }
    return records;
}

} // namespace pe_kv_host
