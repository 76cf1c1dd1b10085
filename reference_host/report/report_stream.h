#pragma once

#include <cstddef>
#include <deque>
#include <memory>

#include "reference_host/design/design_units.h"
#include "reference_host/flow/chunk_consumer.h"
#include "reference_host/report/report_builder.h"
#include "reference_host/report/report_format.h"
#include "reference_host/report/report_model.h"
#include "reference_host/report/report_options.h"
#include "reference_host/report/report_output.h"
#include "reference_host/report/report_writer.h"

namespace pe_kv_host {

// The report of a streamed run, built and written as the chunks of the
// design come: the builder takes each chunk's records in the design's order
// and keeps the sums and the few records that a report lists; the writer
// writes each block as it comes and the rest at the end. A format whose text
// of a block depends on that block alone (JSON, CSV) has the chunk's blocks
// laid out on the thread that ran the chunk, while other threads run
// others; the others are laid out in turn. The records go once taken: what
// stays to the end is the model's, bounded.
class REPORT_STREAM : public CHUNK_CONSUMER
{
public:
    // A chunk's text laid out apart is held in memory until its turn comes:
    // once it would pass this many bytes, the chunk's further blocks are
    // written in turn, straight to the report (a single element may give
    // hundreds of megabytes: a very long instance path, a million ports).
    static constexpr std::size_t DEFAULT_LAID_OUT_LIMIT = std::size_t(8) << 20;

    REPORT_STREAM(REPORT_FORMAT format, REPORT_OUTPUT& output, const REPORT_OPTIONS& options,
                  std::size_t laid_out_limit = DEFAULT_LAID_OUT_LIMIT);

    // Before the first chunk: a writer lays numbers out in the design's
    // units, which a design gives before its blocks.
    void start(const DESIGN_UNITS& units);
    void prepare(FLOW_CHUNK& chunk) override;
    void take(FLOW_CHUNK& chunk) override;
    // After the last chunk: writes what the report shows of the whole run
    // and hands the model over. Starts the writer if nothing did.
    REPORT_MODEL finish(REPORT_HEADING heading);

private:
    REPORT_FORMAT m_format;
    REPORT_OUTPUT& m_output;
    REPORT_OPTIONS m_options;
    REPORT_BUILDER m_builder;
    std::unique_ptr<REPORT_WRITER> m_writer;
    // Whether the writer lays blocks out apart.
    bool m_apart = false;
    std::size_t m_laid_out_limit;
    // For each block taken and not yet handed on by the builder, whether the
    // writer writes it in turn, its text not laid out apart.
    std::deque<bool> m_in_turn;
};

} // namespace pe_kv_host
