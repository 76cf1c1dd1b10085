#include "reference_host/flow/failure_trace.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/grx_micro_tnodes_path.h"
#include "host/host_request_trace.h"
#include "host/msg_debug_log.h"
#include "host/msg_internal_error.h"
#include "host/pe.h"
#include "reference_host/design/element_class.h"
#include "reference_host/design/element_reader.h"
#include "reference_host/flow/element_driver.h"
#include "reference_host/json/json_path.h"

namespace pe_kv_host {

namespace {

GRX_MICRO_TNODES_ENUM kind(std::int64_t value)
{
    return GRX_MICRO_TNODES_ENUM(static_cast<std::int32_t>(value));
}

// Runs `operation` on `object` as the flow does, without keeping anything.
void perform(OPERATION operation, PE& object, const DESIGN_BLOCK& block,
             const DESIGN_ELEMENT& element)
{
    switch (operation) {
    case OPERATION::CONSTRUCT:
        return;
    case OPERATION::ANNOTATE_POWER:
        object.annotate_power();
        return;
    case OPERATION::ANNOTATE_TOGGLE_RATE:
        ELEMENT_DRIVER::annotate_toggle_rate(block.m_class, object);
        return;
    case OPERATION::SCALE_DYNAMIC_POWER_AT_VID_MAX:
        for (const auto& [rail, power] : element.m_power) {
            double scaled = power;
            object.scale_dynamic_power_at_vid_max(kind(rail), scaled);
        }
        return;
    case OPERATION::GET_VEXO_INFO:
        if (element.m_get_vexo_info) {
            PE_VEXO_INFO_MAP report_info;
            PE_VEXO_VALUE_MAP values;
            object.get_vexo_info(report_info, values);
        }
        return;
    }
}

constexpr OPERATION OPERATIONS[] = {
    OPERATION::CONSTRUCT,
    OPERATION::ANNOTATE_POWER,
    OPERATION::ANNOTATE_TOGGLE_RATE,
    OPERATION::SCALE_DYNAMIC_POWER_AT_VID_MAX,
    OPERATION::GET_VEXO_INFO,
};

// Builds the element again into `object` and runs it up to `failed`, with
// the thread's trace open; returns whether it failed there again.
bool replay(const DESIGN_BLOCK& block, const DESIGN_ELEMENT& element, int id, GRX_DAG_NODE node,
            PE_BASE* parent, OPERATION failed, std::unique_ptr<PE>& object)
{
    OPERATION running = OPERATION::CONSTRUCT;
    try {
        object = ELEMENT_DRIVER::construct(block.m_class, id, GRX_MICRO_TNODES_ENUM(element.m_kind),
                                           node, parent, block.instance_path(element));
        ELEMENT_DRIVER::set_up(element, *object);
        for (const OPERATION operation : OPERATIONS) {
            running = operation;
            perform(operation, *object, block, element);
            if (operation == failed) {
                break;
            }
        }
    } catch (const MSG_INTERNAL_ERROR&) {
        return running == failed;
    } catch (...) {
        // Whatever else stops the second run, it tells nothing of the first.
    }
    return false;
}

DESIGN_INPUT not_given(std::string pointer)
{
    return DESIGN_INPUT{std::move(pointer), DESIGN_INPUT::SHAPE::NOT_GIVEN, {}, 0};
}

DESIGN_INPUT text(std::string pointer, std::string value)
{
    return DESIGN_INPUT{std::move(pointer), DESIGN_INPUT::SHAPE::TEXT, std::move(value), 0};
}

DESIGN_INPUT literal(std::string pointer, std::string value)
{
    return DESIGN_INPUT{std::move(pointer), DESIGN_INPUT::SHAPE::LITERAL, std::move(value), 0};
}

DESIGN_INPUT array(std::string pointer, std::size_t length)
{
    return DESIGN_INPUT{std::move(pointer), DESIGN_INPUT::SHAPE::ARRAY, {}, length};
}

// Where an element's object and fields stand in the design.
struct ELEMENT_POINTERS
{
    std::string m_block;
    std::string m_defaults;
    // The element's object: a top-level element's is its block.
    std::string m_element;
    // Where its fields are: a top-level element's in "top_level".
    std::string m_fields;
    // Where its attributes are: a top-level element's are its block's.
    std::string m_attributes;
};

ELEMENT_POINTERS element_pointers(const DESIGN_BLOCK& block, const DESIGN_ELEMENT& element)
{
    // Each step points at the one before it, which must outlive it.
    const JSON_PATH root;
    const JSON_PATH blocks = root.key("blocks");
    const JSON_PATH at_block = blocks.index(block.m_index);
    ELEMENT_POINTERS pointers;
    pointers.m_block = at_block.pointer();
    pointers.m_defaults = at_block.key("defaults").pointer();
    if (&element == &block.m_top_level) {
        pointers.m_element = pointers.m_block;
        pointers.m_fields = at_block.key("top_level").pointer();
        pointers.m_attributes = pointers.m_block;
    } else {
        const auto sub_block = static_cast<std::size_t>(&element - block.m_sub_blocks.data());
        pointers.m_element = at_block.key("sub_blocks").index(sub_block).pointer();
        pointers.m_fields = pointers.m_element;
        pointers.m_attributes = pointers.m_element;
    }
    return pointers;
}

// Looks what the host saw an element ask for up in the design: which
// member of the design set up the node, the attribute, the rail or the
// result that the element was given.
class INPUT_FINDER
{
public:
    INPUT_FINDER(const DESIGN_ELEMENT& element, const PE& object, const ELEMENT_POINTERS& pointers)
        : m_element(element), m_object(object), m_pointers(pointers)
    {}

    // The inputs that the last of `requests` read: several when it was one
    // of a run of reads of the same kind, as an element that reads two
    // attributes and then checks both.
    std::vector<DESIGN_INPUT> inputs(const std::vector<HOST_REQUEST>& requests) const
    {
        std::vector<std::vector<DESIGN_INPUT>> runs;
        for (std::size_t last = requests.size(); last-- > 0;) {
            std::vector<DESIGN_INPUT> found;
            add(requests, last, found);
            if (found.empty()) {
                break;
            }
            runs.push_back(std::move(found));
            if (last == 0 || requests[last - 1].m_call != requests[last].m_call) {
                break;
            }
        }
        std::vector<DESIGN_INPUT> inputs;
        for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
            inputs.insert(inputs.end(), run->begin(), run->end());
        }
        return inputs;
    }

private:
    std::string attributes_pointer(const PE_BASE* holder) const
    {
        return holder != nullptr && holder != &m_object ? m_pointers.m_block
                                                        : m_pointers.m_attributes;
    }

    // The field's pointer in the element's object, or in the block's
    // defaults when the element took it from there.
    std::string field_pointer(std::string_view field) const
    {
        return (took_from_defaults(m_element, field) ? m_pointers.m_defaults
                                                     : m_pointers.m_fields) +
               "/" + std::string(field);
    }

    void add(const std::vector<HOST_REQUEST>& requests, std::size_t at,
             std::vector<DESIGN_INPUT>& found) const
    {
        const HOST_REQUEST& request = requests[at];
        switch (request.m_call) {
        case HOST_CALL::PE_GET_ATTRIBUTE_VALUE_BY_KIND:
        case HOST_CALL::PE_GET_ATTRIBUTE_VALUE_BY_NAME:
            add_attribute(requests, at, found);
            return;
        case HOST_CALL::PE_GET_DATARATE_FROM_STRING:
            // The text is the attribute's that the element read just before.
            if (at > 0 && is_attribute(requests[at - 1]) &&
                requests[at - 1].m_answer == request.m_text) {
                add_attribute(requests, at - 1, found);
            }
            return;
        case HOST_CALL::KMB_HASH_LITE_FIND:
            if (request.m_map == &m_object.get_power_supply_voltages()) {
                add_supply(request, found);
            }
            return;
        case HOST_CALL::PE_MOVE_TO_MICRO_TNODE:
            if (request.m_node == m_object.get_node()) {
                add_port_map_look_up(request, found);
            }
            return;
        case HOST_CALL::GRX_DAG_NODE_KEY:
        case HOST_CALL::GRX_DAG_NODE_GET_CHILDREN:
            add_node(request, found);
            return;
        case HOST_CALL::PE_GET_VEXO_INFO:
            if (request.m_element == &m_object) {
                add_base_vexo(request, found);
            }
            return;
        default:
            return;
        }
    }

    static bool is_attribute(const HOST_REQUEST& request) noexcept
    {
        return request.m_call == HOST_CALL::PE_GET_ATTRIBUTE_VALUE_BY_KIND ||
               request.m_call == HOST_CALL::PE_GET_ATTRIBUTE_VALUE_BY_NAME;
    }

    void add_attribute(const std::vector<HOST_REQUEST>& requests, std::size_t at,
                       std::vector<DESIGN_INPUT>& found) const
    {
        const HOST_REQUEST& request = requests[at];
        if (request.m_element != &m_object) {
            return;
        }
        const bool by_kind = request.m_call == HOST_CALL::PE_GET_ATTRIBUTE_VALUE_BY_KIND;
        // An attribute asked for by the kind of a node of the port map: the
        // node names the attribute, and comes first.
        if (by_kind && at > 0 && requests[at - 1].m_call == HOST_CALL::GRX_DAG_NODE_KEY &&
            requests[at - 1].m_key == request.m_key) {
            add_node(requests[at - 1], found);
        }
        const std::string key = by_kind ? std::to_string(request.m_key) : request.m_text;
        const std::string pointer =
            attributes_pointer(request.m_holder) +
            JSON_PATH().key(by_kind ? "kind_attributes" : "attributes").key(key).pointer();
        found.push_back(request.m_found ? text(pointer, request.m_answer) : not_given(pointer));
    }

    void add_supply(const HOST_REQUEST& request, std::vector<DESIGN_INPUT>& found) const
    {
        const std::string pointer =
            field_pointer("supplies") + JSON_PATH().key(std::to_string(request.m_key)).pointer();
        if (!request.m_found || !m_element.m_supplies) {
            found.push_back(not_given(pointer));
            return;
        }
        for (const auto& [rail, voltage] : *m_element.m_supplies) {
            if (rail == request.m_key) {
                found.push_back(literal(pointer, std::to_string(voltage)));
                return;
            }
        }
    }

    void add_port_map_look_up(const HOST_REQUEST& request, std::vector<DESIGN_INPUT>& found) const
    {
        const std::string pointer = m_pointers.m_fields + "/port_attr_map";
        if (!m_element.m_port_attr_map) {
            found.push_back(not_given(pointer));
            return;
        }
        // A map that hangs below another kind than the one looked for.
        if (!request.m_found && m_element.port_attr_map_kind() != request.m_key) {
            const std::string kind_pointer = pointer + "/kind";
            found.push_back(
                m_element.m_port_attr_map->m_kind
                    ? literal(kind_pointer, std::to_string(m_element.port_attr_map_kind()))
                    : not_given(kind_pointer));
        }
    }

    // The node of the element's port map that `request` looked at.
    void add_node(const HOST_REQUEST& request, std::vector<DESIGN_INPUT>& found) const
    {
        if (!m_element.m_port_attr_map || !request.m_node) {
            return;
        }
        const GRX_DAG_NODE root = PE::move_to_micro_tnode(
            m_object.get_node(), GRX_MICRO_TNODES_PATH{kind(DESIGN_PORT_MAP::NODE_KIND),
                                                       kind(m_element.port_attr_map_kind())});
        if (!root) {
            return;
        }
        const bool children = request.m_call == HOST_CALL::GRX_DAG_NODE_GET_CHILDREN;
        const std::string ports = m_pointers.m_fields + "/port_attr_map/ports";
        if (request.m_node == root) {
            if (children) {
                found.push_back(array(ports, m_element.m_port_attr_map->m_port_count));
            }
            return;
        }
        std::size_t port_index = 0;
        for (const GRX_DAG_NODE port : root.get_children()) {
            const std::string port_pointer = ports + "/" + std::to_string(port_index++);
            const GRX_DAG_NODE::CHILDREN attributes = port.get_children();
            if (request.m_node == port) {
                found.push_back(
                    children ? array(port_pointer + "/attributes", attributes.size())
                             : literal(port_pointer + "/kind",
                                       std::to_string(static_cast<std::int32_t>(port.key()))));
                return;
            }
            std::size_t attribute_index = 0;
            for (const GRX_DAG_NODE attribute : attributes) {
                if (request.m_node == attribute) {
                    if (!children) {
                        found.push_back(
                            literal(port_pointer + "/attributes/" + std::to_string(attribute_index),
                                    std::to_string(static_cast<std::int32_t>(attribute.key()))));
                    }
                    return;
                }
                ++attribute_index;
            }
        }
    }

    void add_base_vexo(const HOST_REQUEST& request, std::vector<DESIGN_INPUT>& found) const
    {
        const std::string pointer = field_pointer("base_vexo") + "/result";
        found.push_back(m_element.m_base_vexo ? literal(pointer, request.m_found ? "true" : "false")
                                              : not_given(pointer));
    }

    const DESIGN_ELEMENT& m_element;
    const PE& m_object;
    const ELEMENT_POINTERS& m_pointers;
};

} // namespace

void trace_failure(const DESIGN_BLOCK& block, const DESIGN_ELEMENT& element, int id,
                   GRX_DAG_NODE node, PE_BASE* parent, INTERNAL_ERROR_RECORD& error)
{
    const ELEMENT_POINTERS pointers = element_pointers(block, element);
    error.m_element_pointer = pointers.m_element;
    error.m_element_line = element.m_location.m_line;
    error.m_element_column = element.m_location.m_column;
    // The second run is the host's own: the thread's journal and injection
    // see none of it, the element's destruction included.
    const HOST_REQUEST_TRACE trace;
    std::unique_ptr<PE> object;
    // An element that fails as it is built has no inputs to look up.
    if (replay(block, element, id, node, parent, error.m_operation, object) && object != nullptr &&
        trace.stopped()) {
        error.m_inputs = INPUT_FINDER(element, *object, pointers).inputs(trace.requests());
    }
    object.reset();
    MSG_DEBUG_LOG::clear();
}

} // namespace pe_kv_host
