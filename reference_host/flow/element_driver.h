#pragma once

#include <memory>
#include <string>

#include "host/grx_dag_node.h"
#include "host/grx_micro_tnodes_enum.h"
#include "reference_host/design/design_element.h"
#include "reference_host/design/element_class.h"

class PE;
class PE_BASE;

namespace pe_kv_host {

// How the flow drives the plug-in's element classes: the design names a
// class, this constructs its elements and calls what the engine calls on
// the class.
class ELEMENT_DRIVER
{
public:
    // Constructs an element of `element_class` through its exported
    // constructor.
    static std::unique_ptr<PE> construct(ELEMENT_CLASS element_class, int id,
                                         GRX_MICRO_TNODES_ENUM type, GRX_DAG_NODE node,
                                         PE_BASE* parent, const std::string& instance_path);
    // annotate_toggle_rate is not virtual: the engine calls it on the class.
    static void annotate_toggle_rate(ELEMENT_CLASS element_class, PE& element);
    // Gives a constructed element everything that the design says it reads.
    static void set_up(const DESIGN_ELEMENT& element, PE& object);
};

} // namespace pe_kv_host
