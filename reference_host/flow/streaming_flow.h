#pragma once

#include <cstddef>
#include <functional>
#include <optional>

#include "reference_host/design/design_block.h"
#include "reference_host/flow/chunk_consumer.h"

namespace pe_kv_host {

class PROGRESS_METER;

// Runs a design as ENGINE_FLOW does, with the same outcome, in chunks of
// whole blocks read one after the other: each chunk is built, run and
// handed over, and its graph, elements and design data are gone before the
// run ends, so that the memory of a run holds a few chunks whatever the size
// of the design. Several chunks run at once on threads of their own; the
// consumer takes them in the design's order.
//
// The blocks of a design share nothing, so a chunk run on its own calls each
// element exactly as the whole design's run would: construction, every
// operation in the engine's order, destruction. What differs is only when:
// the chunks' operations interleave.
class STREAMING_FLOW
{
public:
    // A few hundred blocks: large enough that handing a chunk from thread to
    // thread costs nothing next to running it, small enough that the chunks
    // in flight on every thread take little memory.
    static constexpr std::size_t DEFAULT_CHUNK_ELEMENTS = 1024;

    struct OPTIONS
    {
        // As ENGINE_FLOW's: without it, the run stops at the first internal
        // error in the engine's order over the whole design.
        bool m_keep_going = false;
        // The threads that run chunks. With 1 the calling thread does all of
        // it; with more, it reads the design and hands the chunks over while
        // the others run them. A system that starts fewer threads has the
        // work shared among those, and the calling thread alone does it when
        // none starts.
        unsigned m_jobs = 1;
        // A chunk takes blocks until it holds this many elements.
        std::size_t m_chunk_elements = DEFAULT_CHUNK_ELEMENTS;
        // Steps once for every element handed over.
        PROGRESS_METER* m_progress = nullptr;
    };

    // The next block of the design, none after the last; whatever it throws
    // (a design error) ends the run and comes out of run().
    using NEXT_BLOCK = std::function<std::optional<DESIGN_BLOCK>()>;

    explicit STREAMING_FLOW(OPTIONS options) : m_options(options) {}

    // Reads every block that next_block gives and runs it, handing each
    // chunk's records to `consumer`. The design is read to its end even
    // after an internal error, so that a design error anywhere comes first,
    // as it does for a design loaded whole. Then, without keep-going, the
    // first internal error throws FLOW_STOPPED; the chunks handed over
    // before are to be discarded. Whatever next_block or the consumer
    // throws stops every thread and comes out here.
    void run(const NEXT_BLOCK& next_block, CHUNK_CONSUMER& consumer) const;

    // The processors that this process may run on.
    static unsigned processors_available() noexcept;

private:
    OPTIONS m_options;
};

} // namespace pe_kv_host
