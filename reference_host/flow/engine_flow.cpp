/*
 * Makes a fresh FLOW_RUN for each design, so runs share only the options.
 */
#include "reference_host/flow/engine_flow.h"

#include "reference_host/flow/flow_run.h"

namespace pe_kv_host {

void ENGINE_FLOW::run(const DESIGN& design, const ON_RECORD& on_record) const
{
    FLOW_RUN(design, m_options).run(on_record);
}

} // namespace pe_kv_host
