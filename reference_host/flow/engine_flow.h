#pragma once

#include <functional>

#include "reference_host/design/design.h"
#include "reference_host/flow/element_record.h"

namespace pe_kv_host {

class PROGRESS_METER;

// Runs a design through the plug-in as the engine does: it builds the graph,
// constructs every element through its exported constructor (each sub-block
// element with its block's top-level element as parent), then runs
// annotate_power on every element, annotate_toggle_rate on every element,
// scale_dynamic_power_at_vid_max for every rail power given and
// get_vexo_info on the elements that collect report entries. Then, block by
// block, it hands over a record of what it observed of each element and
// destroys the block's elements, its sub-blocks before its top level, and at
// last the graph.
class ENGINE_FLOW
{
public:
    struct OPTIONS
    {
        // Record an internal error on its element, skip that element's
        // remaining operations and go on with the others. Otherwise the
        // first internal error stops the flow: FLOW_STOPPED.
        bool m_keep_going = false;
        PROGRESS_METER* m_progress = nullptr;
    };

    explicit ENGINE_FLOW(OPTIONS options) : m_options(options) {}

    // Takes the record of one element of `block`, in the design's order.
    using ON_RECORD = std::function<void(const DESIGN_BLOCK& block, ELEMENT_RECORD record)>;

    // Runs `design`, calling on_record for every element once every
    // operation has run.
    void run(const DESIGN& design, const ON_RECORD& on_record) const;

private:
    OPTIONS m_options;
};

} // namespace pe_kv_host
