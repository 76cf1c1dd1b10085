#pragma once

#include "reference_host/design/design.h"
#include "reference_host/flow/run_result.h"

namespace pe_kv_host {

class PROGRESS_METER;

// Runs a design through the plug-in as the engine does: it builds the graph,
// constructs every element through its exported constructor (each sub-block
// element with its block's top-level element as parent), then runs
// annotate_power on every element, annotate_toggle_rate on every element,
// scale_dynamic_power_at_vid_max for every rail power given and
// get_vexo_info on every element, and destroys them all.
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

    // The results refer to `design`, which must outlive them.
    RUN_RESULT run(const DESIGN& design) const;

private:
    OPTIONS m_options;
};

} // namespace pe_kv_host
