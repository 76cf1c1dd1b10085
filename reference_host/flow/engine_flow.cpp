#include "reference_host/flow/engine_flow.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <utility>

#include "host/grx_micro_tnodes_dag.h"
#include "host/msg_debug_log.h"
#include "host/msg_internal_error.h"
#include "host/pe.h"
#include "host/pe_shared_string.h"
#include "reference_host/design/element_class.h"
#include "reference_host/flow/flow_stopped.h"
#include "reference_host/flow/progress_meter.h"

namespace pe_kv_host {

namespace {

constexpr GRX_MICRO_TNODES_ENUM PORT_ATTR_MAP_KIND = GRX_MICRO_TNODES_ENUM(8741);

GRX_MICRO_TNODES_ENUM kind(std::int32_t value)
{
    return GRX_MICRO_TNODES_ENUM(value);
}

void hang_port_attr_map(GRX_MICRO_TNODES_DAG& graph, GRX_DAG_NODE node, const DESIGN_PORT_MAP& map)
{
    const GRX_DAG_NODE root =
        graph.add_child(graph.add_child(node, PORT_ATTR_MAP_KIND), map.m_kind);
    map.for_each_port([&](const DESIGN_PORT_MAP::PORT& port) {
        const GRX_DAG_NODE port_node = graph.add_child(root, port.m_kind);
        for (std::size_t index = 0; index < port.m_attribute_count; ++index) {
            graph.add_child(port_node, port.m_attributes[index]);
        }
    });
}

// Gives a constructed element everything that the design says it reads.
void set_up(PE& object, const DESIGN_ELEMENT& element)
{
    object.set_used(element.m_used);
    for (const auto& [name, value] : element.extras().m_attributes) {
        object.set_attribute_value(name, value);
    }
    for (const auto& [attribute_kind, value] : element.extras().m_kind_attributes) {
        object.set_attribute_value(kind(attribute_kind), value);
    }
    if (!element.m_global_heat_source.empty()) {
        object.set_global_heat_source(element.m_global_heat_source);
    }
    if (!element.m_local_heat_source.empty()) {
        object.set_local_heat_source(element.m_local_heat_source);
    }
    object.set_vid_bin(element.m_vid_bin);
    object.set_vid_max_voltage(element.m_vid_max_voltage);
    for (const auto& [rail, voltage] : element.m_supplies) {
        object.set_power_supply_voltage(kind(rail), voltage);
    }
    object.set_bcm_port_names(element.port_names());
    const DESIGN_BASE_VEXO& base_vexo = element.base_vexo();
    if (!base_vexo.m_entries.empty()) {
        object.set_base_vexo_entries(
            PE_VEXO_INFO_MAP(base_vexo.m_entries.begin(), base_vexo.m_entries.end()));
    }
    if (!base_vexo.m_values.empty()) {
        PE_VEXO_VALUE_MAP values;
        for (const auto& [key, value] : base_vexo.m_values) {
            values.set(key, value);
        }
        object.set_base_vexo_values(std::move(values));
    }
    object.set_base_vexo_result(base_vexo.m_result);
}

// Splits the report entries into those that the engine's part wrote and
// those that the element added or changed.
void collect_vexo(const PE& object, const DESIGN_ELEMENT& element, bool returned,
                  const PE_VEXO_INFO_MAP& report_info, const PE_VEXO_VALUE_MAP& values,
                  ELEMENT_RESULT& result)
{
    VEXO_RESULT vexo;
    vexo.m_result = returned;
    if (object.get_base_vexo_calls() > 0) {
        PE_VEXO_INFO_MAP base{{"pe_type", object.get_type_for_vexo()}};
        for (const auto& [key, value] : element.base_vexo().m_entries) {
            base[key] = value;
        }
        for (const auto& entry : report_info) {
            const auto written = base.find(entry.first);
            if (written != base.end() && written->second == entry.second) {
                vexo.m_base_entries.push_back(entry);
            } else {
                vexo.m_element_entries.push_back(entry);
            }
        }
    } else {
        vexo.m_element_entries.assign(report_info.begin(), report_info.end());
    }
    vexo.m_values.assign(values.begin(), values.end());
    std::sort(vexo.m_values.begin(), vexo.m_values.end());
    result.m_vexo = std::make_unique<VEXO_RESULT>(std::move(vexo));
}

class FLOW_RUN
{
public:
    FLOW_RUN(const DESIGN& design, const ENGINE_FLOW::OPTIONS& options)
        : m_design(design), m_options(options)
    {
        m_result.m_graph = std::make_unique<GRX_MICRO_TNODES_DAG>();
        m_result.m_objects.resize(design.element_count());
        m_nodes.resize(design.element_count());
        m_top_levels.resize(design.element_count());
    }

    RUN_RESULT run()
    {
        MSG_DEBUG_LOG::clear();
        build_graph();
        phase("constructing", [this](std::size_t index) { construct(index); });
        // Only the construction needs them: a design holds millions of elements.
        m_nodes = std::vector<GRX_DAG_NODE>();
        m_top_levels = std::vector<std::size_t>();
        phase("annotate_power", [this](std::size_t index) {
            call(index, OPERATION::ANNOTATE_POWER,
                 [](PE& object, ELEMENT_RESULT&) { object.annotate_power(); });
        });
        phase("annotate_toggle_rate", [this](std::size_t index) {
            call(index, OPERATION::ANNOTATE_TOGGLE_RATE, [](PE& object, ELEMENT_RESULT& result) {
                annotate_toggle_rate(result.m_block->m_class, object);
            });
        });
        phase("scale_dynamic_power_at_vid_max", [this](std::size_t index) {
            call(index, OPERATION::SCALE_DYNAMIC_POWER_AT_VID_MAX,
                 [](PE& object, ELEMENT_RESULT& result) {
                     for (POWER_RESULT& power : result.m_power) {
                         double scaled = power.m_before;
                         object.scale_dynamic_power_at_vid_max(kind(power.m_rail), scaled);
                         power.m_after = scaled;
                         power.m_scaled = true;
                     }
                 });
        });
        phase("get_vexo_info", [this](std::size_t index) {
            if (!m_result.m_elements[index].m_element->m_get_vexo_info) {
                return;
            }
            call(index, OPERATION::GET_VEXO_INFO, [](PE& object, ELEMENT_RESULT& result) {
                PE_VEXO_INFO_MAP report_info;
                PE_VEXO_VALUE_MAP values;
                const bool returned = object.get_vexo_info(report_info, values);
                collect_vexo(object, *result.m_element, returned, report_info, values, result);
            });
        });
        total();
        return std::move(m_result);
    }

private:
    template <class STEP>
    void phase(const char* name, STEP&& step)
    {
        if (m_options.m_progress != nullptr) {
            m_options.m_progress->phase(name, m_result.m_elements.size());
        }
        for (std::size_t index = 0; index < m_result.m_elements.size(); ++index) {
            step(index);
            if (m_options.m_progress != nullptr) {
                m_options.m_progress->step();
            }
        }
    }

    void build_graph()
    {
        m_result.m_elements.reserve(m_design.element_count());
        std::size_t index = 0;
        int id = 0;
        for (const DESIGN_BLOCK& block : m_design.m_blocks) {
            const std::size_t top_level = index;
            const GRX_DAG_NODE top_node = m_result.m_graph->add_node(block.m_top_level.m_kind);
            add_element(index++, ++id, block, block.m_top_level, top_node, top_level, true);
            for (const DESIGN_ELEMENT& sub_block : block.m_sub_blocks) {
                add_element(index++, ++id, block, sub_block,
                            m_result.m_graph->add_child(top_node, sub_block.m_kind), top_level,
                            false);
            }
        }
    }

    void add_element(std::size_t index, int id, const DESIGN_BLOCK& block,
                     const DESIGN_ELEMENT& element, GRX_DAG_NODE node, std::size_t top_level,
                     bool is_top_level)
    {
        if (element.m_port_attr_map) {
            hang_port_attr_map(*m_result.m_graph, node, *element.m_port_attr_map);
        }
        m_nodes[index] = node;
        m_top_levels[index] = top_level;
        ELEMENT_RESULT& result = m_result.m_elements.emplace_back();
        result.m_block = &block;
        result.m_element = &element;
        result.m_id = id;
        result.m_is_top_level = is_top_level;
        result.m_power.reserve(element.m_power.size());
        for (const auto& [rail, power] : element.m_power) {
            result.m_power.push_back(POWER_RESULT{rail, false, power, 0.0});
        }
    }

    void construct(std::size_t index)
    {
        ELEMENT_RESULT& result = m_result.m_elements[index];
        std::unique_ptr<PE>& object = m_result.m_objects[index];
        PE* parent = nullptr;
        if (!result.m_is_top_level) {
            parent = m_result.m_objects[m_top_levels[index]].get();
            if (parent == nullptr) {
                result.m_skipped = true;
                return;
            }
        }
        guarded(result, OPERATION::CONSTRUCT, [&] {
            object = construct_element(result.m_block->m_class, result.m_id,
                                       kind(result.m_element->m_kind), m_nodes[index], parent,
                                       result.instance_path());
            set_up(*object, *result.m_element);
        });
        result.m_constructed = object != nullptr;
    }

    template <class OPERATION_BODY>
    void call(std::size_t index, OPERATION operation, OPERATION_BODY&& body)
    {
        ELEMENT_RESULT& result = m_result.m_elements[index];
        PE* object = m_result.m_objects[index].get();
        if (object == nullptr || result.m_internal_error) {
            return;
        }
        guarded(result, operation, [&] { body(*object, result); });
    }

    // Runs `body`, keeping the debug messages that it produced on the
    // element, and its internal error if it reports one.
    template <class BODY>
    void guarded(ELEMENT_RESULT& result, OPERATION operation, BODY&& body)
    {
        try {
            body();
        } catch (const MSG_INTERNAL_ERROR& error) {
            take_debug_messages(result, operation);
            result.m_internal_error = std::make_unique<INTERNAL_ERROR_RECORD>(INTERNAL_ERROR_RECORD{
                operation, error.module(), error.file(), error.line(), error.message()});
            ++m_result.m_internal_errors;
            if (!m_options.m_keep_going) {
                throw FLOW_STOPPED(std::move(result));
            }
            return;
        }
        take_debug_messages(result, operation);
    }

    static void take_debug_messages(ELEMENT_RESULT& result, OPERATION operation)
    {
        if (MSG_DEBUG_LOG::messages().empty()) {
            return;
        }
        for (MSG_DEBUG_MESSAGE& message : MSG_DEBUG_LOG::take()) {
            result.m_debug_messages.push_back(DEBUG_RECORD{operation, std::move(message.m_module),
                                                           message.m_level,
                                                           std::move(message.m_text)});
        }
    }

    void total()
    {
        std::map<std::int32_t, RAIL_TOTAL> totals;
        for (const ELEMENT_RESULT& result : m_result.m_elements) {
            for (const POWER_RESULT& power : result.m_power) {
                if (!power.m_scaled) {
                    continue;
                }
                RAIL_TOTAL& total = totals[power.m_rail];
                total.m_rail = power.m_rail;
                total.m_before += power.m_before;
                total.m_after += power.m_after;
                ++total.m_elements;
            }
        }
        m_result.m_totals.reserve(totals.size());
        for (const auto& entry : totals) {
            m_result.m_totals.push_back(entry.second);
        }
    }

    const DESIGN& m_design;
    const ENGINE_FLOW::OPTIONS& m_options;
    RUN_RESULT m_result;
    // Where each element is in the graph, and the index of its block's
    // top-level element.
    std::vector<GRX_DAG_NODE> m_nodes;
    std::vector<std::size_t> m_top_levels;
};

} // namespace

RUN_RESULT ENGINE_FLOW::run(const DESIGN& design) const
{
    return FLOW_RUN(design, m_options).run();
}

} // namespace pe_kv_host
