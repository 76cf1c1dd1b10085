#pragma once

#include <memory>

#include "reference_host/design/design.h"
#include "reference_host/flow/engine_flow.h"

namespace pe_kv_host {

class EARLIEST_STOP;

// One run of the engine's flow over a design, or over a part of one: what
// ENGINE_FLOW describes, on elements numbered from `first_id` on. The graph,
// the elements and what the flow keeps of them live as long as the run.
class FLOW_RUN
{
public:
    // `stop`, when given, is asked before each operation whether it could
    // still meet an earlier error, and is not otherwise touched. The design
    // and `stop` must outlive the run.
    FLOW_RUN(const DESIGN& design, ENGINE_FLOW::OPTIONS options, int first_id = 1,
             const EARLIEST_STOP* stop = nullptr);
    FLOW_RUN(const FLOW_RUN&) = delete;
    FLOW_RUN& operator=(const FLOW_RUN&) = delete;
    // A run that stops at an internal error destroys what it built as one
    // that completes, in the reverse order of construction.
    ~FLOW_RUN();

    // Runs every operation and hands the records over, block by block.
    // Returns false, having handed nothing over, when `stop` said that an
    // operation no longer mattered; throws FLOW_STOPPED at the first internal
    // error unless the options keep going.
    bool run(const ENGINE_FLOW::ON_RECORD& on_record);

private:
    // The graph, the elements and the steps over them, which only the run's
    // own file needs to see.
    class STATE;
    std::unique_ptr<STATE> m_state;
};

} // namespace pe_kv_host
