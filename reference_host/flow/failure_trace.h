#pragma once

#include "host/grx_dag_node.h"
#include "reference_host/design/design_block.h"
#include "reference_host/flow/element_record.h"
#include "reference_host/flow/operation.h"

class PE_BASE;

namespace pe_kv_host {

// Traces an element's internal error back to the design: gives `error` the
// element's place in the design and the inputs that the element was reading
// when it failed. The element is built again from the design, with `id`, at
// `node` below `parent`, and run up to the failed operation with the host's
// request trace open; what the host saw it ask for last is looked up in the
// design: a node of its port map, an attribute, a supply rail, the base
// report export. A failure that followed nothing of the design, or that the
// second run does not meet again, names no input.
void trace_failure(const DESIGN_BLOCK& block, const DESIGN_ELEMENT& element, int id,
                   GRX_DAG_NODE node, PE_BASE* parent, INTERNAL_ERROR_RECORD& error);

} // namespace pe_kv_host
