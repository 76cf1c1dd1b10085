#pragma once

#include <cstddef>
#include <functional>

#include "reference_host/cli/pipeline_plan.h"
#include "reference_host/design/design_block.h"
#include "reference_host/report/chunk_text.h"

namespace pe_kv_host {

class DESIGN_FILE;
class PROGRESS_METER;
class REPORT_BODY;
class REPORT_BUILDER;
class REPORT_WRITER;

// A design run as one pipeline of chunks of blocks, each stage seeing each
// chunk once:
//   1. cut (in order): the blocks' bytes, cut out of the file front to back;
//   2. read (on any thread): each block read on its own and checked;
//   3. number (in order): the elements numbered, each instance checked to be
//      new, and the first design error thrown, in the design's order; each
//      block handed to the options' m_on_block;
//   4. run and write (on any thread): the chunk run through the flow, its
//      records written by the writer into the chunk's text;
//   5. add to the report (in order): the records into the builder, the text
//      into the body.
// The report is the same byte for byte whatever the threads and the chunks.
class DESIGN_PIPELINE
{
public:
    // A chunk takes blocks until it holds this many bytes of the file: a few
    // dozen blocks, so that handing a chunk from thread to thread costs
    // nothing next to running it, the chunks in flight take little memory,
    // and the threads share the work evenly.
    static constexpr std::size_t DEFAULT_CHUNK_BYTES = std::size_t(1) << 16;

    struct OPTIONS
    {
        // Without it, the run stops at the first internal error in the
        // engine's order over the whole design: FLOW_STOPPED, thrown once the
        // design has been read to its end, so that a design error anywhere
        // comes first.
        bool m_keep_going = false;
        // The design errors that a design with some reports, in the file's
        // order, before it counts the rest: DESIGN_ERRORS, thrown once the
        // design has been read to its end. 0: every one.
        std::size_t m_max_errors = 20;
        PIPELINE_PLAN m_plan;
        std::size_t m_chunk_bytes = DEFAULT_CHUNK_BYTES;
        // What a chunk's report text holds in memory before it goes on in a
        // temporary file.
        std::size_t m_text_memory_limit = CHUNK_TEXT::DEFAULT_MEMORY_LIMIT;
        // Steps once for every element taken.
        PROGRESS_METER* m_progress = nullptr;
        // Called on each block once it is read and checked, in the design's
        // order, before it runs.
        std::function<void(DESIGN_BLOCK& block)> m_on_block;
    };

    explicit DESIGN_PIPELINE(OPTIONS options) : m_options(options) {}

    // Runs the blocks of `design`, whose head has been read, into `builder`
    // and `body` as `writer` lays them out. Whatever a stage throws (a design
    // error, a failure to write) stops every thread and comes out here.
    void run(DESIGN_FILE& design, const REPORT_WRITER& writer, REPORT_BUILDER& builder,
             REPORT_BODY& body) const;

private:
    OPTIONS m_options;
};

} // namespace pe_kv_host
