#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/grx_dag_node.h"
#include "host/grx_micro_tnodes_dag.h"
#include "host/pe.h"
#include "reference_host/design/design.h"
#include "reference_host/flow/element_record.h"
#include "reference_host/flow/engine_flow.h"
#include "reference_host/flow/operation.h"
#include "reference_host/flow/recent_texts.h"

namespace pe_kv_host {

class EARLIEST_STOP;

// One run of the engine's flow over a design, or over a part of one: what
// ENGINE_FLOW describes, on elements numbered from `first_id` on. The graph,
// the elements and what the flow keeps of them live as long as the run.
class FLOW_RUN
{
public:
    // The texts of the attributes that a block's elements read through its
    // top level, by kind.
    using PARENT_TEXTS = std::vector<std::pair<std::int32_t, std::shared_ptr<const std::string>>>;

    // `stop`, when given, is asked before each operation whether it could
    // still meet an earlier error, and is not otherwise touched.
    FLOW_RUN(const DESIGN& design, const ENGINE_FLOW::OPTIONS& options, int first_id = 1,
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
    // What the flow keeps of an element while it runs.
    struct FLOW_ELEMENT
    {
        std::unique_ptr<PE> m_object;
        ELEMENT_STATUS m_status = ELEMENT_STATUS::OK;
        std::vector<POWER_RECORD> m_power;
        std::unique_ptr<VEXO_RECORD> m_vexo;
        std::vector<DEBUG_RECORD> m_debug_messages;
        std::unique_ptr<INTERNAL_ERROR_RECORD> m_internal_error;
    };

    template <class STEP>
    void for_each_element(STEP&& step);
    template <class STEP>
    bool phase(OPERATION operation, STEP&& step);
    void build_graph();
    void construct(const DESIGN_BLOCK& block, const DESIGN_ELEMENT& element, std::size_t index,
                   std::size_t top_level);
    template <class BODY>
    void call(const DESIGN_BLOCK& block, const DESIGN_ELEMENT& element, std::size_t index,
              OPERATION operation, BODY&& body);
    template <class BODY>
    void guarded(const DESIGN_BLOCK& block, const DESIGN_ELEMENT& element, std::size_t index,
                 OPERATION operation, BODY&& body);
    // Gives `error` the element's place in the design and what it read.
    void trace(const DESIGN_BLOCK& block, const DESIGN_ELEMENT& element, std::size_t index,
               INTERNAL_ERROR_RECORD& error);
    static void take_debug_messages(FLOW_ELEMENT& state, OPERATION operation);
    ELEMENT_RECORD record_kept(const DESIGN_BLOCK& block, const DESIGN_ELEMENT& element,
                               std::size_t index);
    void hand_over(const ENGINE_FLOW::ON_RECORD& on_record);
    ELEMENT_RECORD record_observed(const DESIGN_BLOCK& block, const DESIGN_ELEMENT& element,
                                   std::size_t index);

    const DESIGN& m_design;
    const ENGINE_FLOW::OPTIONS m_options;
    const int m_first_id;
    const EARLIEST_STOP* const m_stop;
    std::unique_ptr<GRX_MICRO_TNODES_DAG> m_graph;
    std::vector<FLOW_ELEMENT> m_elements;
    RECENT_TEXTS m_texts;
    // Of the block being handed over.
    PARENT_TEXTS m_parent_texts;
    // Where each element is in the graph.
    std::vector<GRX_DAG_NODE> m_nodes;
};

} // namespace pe_kv_host
