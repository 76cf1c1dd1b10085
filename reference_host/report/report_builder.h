#pragma once

#include <string>
#include <vector>

#include "reference_host/design/design.h"
#include "reference_host/flow/element_record.h"
#include "reference_host/flow/engine_flow.h"
#include "reference_host/report/report_model.h"

namespace pe_kv_host {

// Builds the report model from the records of a run, taken one at a time in
// the design's order, and keeps its sums and counts up to date with each:
// a run may hand them over block by block.
class REPORT_BUILDER
{
public:
    // Starts the next block; the records of its `elements` elements follow.
    void begin_block(std::string instance, ELEMENT_CLASS element_class, std::size_t elements = 0);
    // The record of the current block's next element.
    void add(ELEMENT_RECORD record);
    REPORT_MODEL finish();

private:
    POWER_TOTAL& rail_total(std::int32_t rail);

    REPORT_MODEL m_model;
    // The rails in the order first met, to be sorted at the end.
    std::vector<RAIL_TOTAL> m_rails;
};

// Runs `design` through `flow` and builds the model of the run from the
// records as the flow hands them over. A flow that stops throws FLOW_STOPPED.
REPORT_MODEL report_run(const ENGINE_FLOW& flow, const DESIGN& design);

} // namespace pe_kv_host
