/*
 * Takes a design through the plug-in phase by phase: it builds the graph, runs one operation over
 * the elements before starting the next, then hands the records over block by block. FLOW_RUN
 * forwards to STATE, which keeps one FLOW_ELEMENT per element at its index in design order; the
 * same index yields the element's node and number. Operations run inside guarded(), which files
 * debug messages under the element and turns an internal error into a record or into FLOW_STOPPED.
 * Sub-blocks read through their top level and elements refer to graph nodes, so destruction goes
 * sub-blocks, top level, graph. The hand-over empties the state, so a STATE serves one run.
 */
#include "reference_host/flow/flow_run.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/grx_dag_node.h"
#include "host/grx_micro_tnodes_dag.h"
#include "host/msg_debug_log.h"
#include "host/msg_internal_error.h"
#include "host/pe.h"
#include "reference_host/design/element_class.h"
#include "reference_host/flow/earliest_stop.h"
#include "reference_host/flow/element_driver.h"
#include "reference_host/flow/element_record.h"
#include "reference_host/flow/failure_trace.h"
#include "reference_host/flow/flow_stopped.h"
#include "reference_host/flow/operation.h"
#include "reference_host/flow/progress_meter.h"
#include "reference_host/flow/recent_texts.h"

namespace pe_kv_host {

namespace {

// The texts of the attributes that a block's elements read through its top
// level, by kind.
using PARENT_TEXTS = std::vector<std::pair<std::int32_t, std::shared_ptr<const std::string>>>;

constexpr GRX_MICRO_TNODES_ENUM PORT_ATTR_MAP_KIND =
    GRX_MICRO_TNODES_ENUM(DESIGN_PORT_MAP::NODE_KIND);

GRX_MICRO_TNODES_ENUM kind(std::int32_t value)
{
    return GRX_MICRO_TNODES_ENUM(value);
}

// The path below the element is PORT_ATTR_MAP_KIND, then the map's own kind, then one node per
// port with one child per attribute. The caller has checked that the element has a map.
void hang_port_attr_map(GRX_MICRO_TNODES_DAG& graph, GRX_DAG_NODE node,
                        const DESIGN_ELEMENT& element)
{
    const GRX_DAG_NODE root =
        graph.add_child(graph.add_child(node, PORT_ATTR_MAP_KIND), element.port_attr_map_kind());
    // A map has up to millions of ports; each port has its one node.
    graph.reserve_children(root, element.m_port_attr_map->m_port_count);
    element.m_port_attr_map->for_each_port([&](const DESIGN_PORT_MAP::PORT& port) {
        const GRX_DAG_NODE port_node = graph.add_child(root, port.m_kind);
        for (std::size_t index = 0; index < port.m_attribute_count; ++index) {
            graph.add_child(port_node, port.m_attributes[index]);
        }
    });
}

// Splits the report entries into those that the engine's part wrote and
// those that the element added or changed.
std::unique_ptr<VEXO_RECORD> vexo_record(const PE& object, const DESIGN_ELEMENT& element,
                                         bool returned, const PE_VEXO_INFO_MAP& report_info,
                                         const PE_VEXO_VALUE_MAP& values)
{
    auto vexo = std::make_unique<VEXO_RECORD>();
    vexo->m_result = returned;
    // The report does not say who wrote an entry, so the base part is rebuilt here: the type
    // entry, then the design's entries, which replace one of the same key.
    if (object.get_base_vexo_calls() > 0) {
        PE_VEXO_INFO_MAP base{{"pe_type", object.get_type_for_vexo()}};
        for (const auto& [key, value] : element.base_vexo().m_entries) {
            base[key] = value;
        }
        // An entry counts as the base's only if key and value both match. With a base of a=1, b=2
        // and a report of a=1, b=3, c=4, a goes to the base entries, b and c to the element's. A
        // base entry that the element removed shows up in neither list.
        for (const auto& entry : report_info) {
            const auto written = base.find(entry.first);
            if (written != base.end() && written->second == entry.second) {
                vexo->m_base_entries.push_back(entry);
            } else {
                vexo->m_element_entries.push_back(entry);
            }
        }
    } else {
        // The base export never ran, so whatever is in the report came from the element itself.
        vexo->m_element_entries.assign(report_info.begin(), report_info.end());
    }
    vexo->m_values.assign(values.begin(), values.end());
    // Sorted by key, so that the record's order does not hang on how the map iterates.
    std::sort(vexo->m_values.begin(), vexo->m_values.end());
    return vexo;
}

// The frequency text that `object` reads through the attribute of kind
// `attribute`. An element of a block reads the block's own through its
// parent, the block's top level, unless it has one of its own: each of those
// is looked up once for the block, in `parent_texts`.
std::shared_ptr<const std::string> frequency_text(const PE& object, const DESIGN_ELEMENT& element,
                                                  std::int32_t attribute, RECENT_TEXTS& texts,
                                                  PARENT_TEXTS& parent_texts)
{
    const PE_BASE* const parent = object.get_parent();
    const auto& own = element.rare_fields().m_kind_attributes;
    // A null parent means a top-level element, which has nobody else to read through. An attribute
    // of the element's own hides the block's, so neither case may use or fill parent_texts.
    if (parent == nullptr || std::any_of(own.begin(), own.end(), [attribute](const auto& entry) {
            return entry.first == attribute;
        })) {
        return texts(object.get_attribute_value(kind(attribute)));
    }
    // The list is keyed by kind alone and does not name the parent, so it holds for one block
    // only; hand_over() clears it before the next.
    for (const auto& [known, text] : parent_texts) {
        if (known == attribute) {
            return text;
        }
    }
    // The first element to need this kind asks the parent, and the later ones share the text. A
    // thousand sub-blocks that read kind 5 through their top level cost one look-up.
    return parent_texts.emplace_back(attribute, texts(parent->get_attribute_value(kind(attribute))))
        .second;
}

// The toggle rates that the element set, in order, with the attribute node
// and frequency text of each one's port.
std::vector<TOGGLE_RATE_RECORD> toggle_rate_records(const PE& object, const DESIGN_ELEMENT& element,
                                                    RECENT_TEXTS& texts, PARENT_TEXTS& parent_texts)
{
    std::vector<TOGGLE_RATE_RECORD> rates;
    const std::vector<PE_TOGGLE_RATE>& set = object.get_toggle_rates();
    // Reserved up front, as an element may set one rate for each of a great many ports.
    rates.reserve(set.size());
    for (const PE_TOGGLE_RATE& rate_set : set) {
        TOGGLE_RATE_RECORD& rate = rates.emplace_back();
        rate.m_port = rate_set.m_port;
        rate.m_rate = rate_set.m_rate;
    }
    // Without a map there are no attribute nodes to match, so the rates go out with port and rate
    // alone.
    if (!element.m_port_attr_map) {
        return rates;
    }
    // The element sets one rate per port of the map, in the map's order.
    std::size_t rate_index = 0;
    element.m_port_attr_map->for_each_port([&](const DESIGN_PORT_MAP::PORT& port) {
        // There can be fewer rates than ports, for instance when the element failed before it set
        // them; the ports left over are passed by.
        if (rate_index < rates.size()) {
            // The index moves on even when the port does not match, which keeps rates and ports
            // paired by position.
            TOGGLE_RATE_RECORD& rate = rates[rate_index++];
            // A port with two attribute nodes keeps its rate but gets no attribute and no
            // frequency text, as neither node could be named as the one read.
            if (port.m_kind == rate.m_port && port.m_attribute_count == 1) {
                rate.m_attribute = port.m_attributes[0];
                rate.m_frequency =
                    frequency_text(object, element, *rate.m_attribute, texts, parent_texts);
            }
        }
    });
    return rates;
}

const char* phase_name(OPERATION operation) noexcept
{
    return operation == OPERATION::CONSTRUCT ? "constructing" : operation_name(operation);
}

} // namespace

// What the run keeps: the graph, and of each element what the flow keeps of
// it while it runs.
class FLOW_RUN::STATE
{
public:
    // Keeps a reference to `design`, not a copy: the design must outlive the run and keep its
    // elements in place, because they are matched by index and by address.
    STATE(const DESIGN& design, ENGINE_FLOW::OPTIONS options, int first_id,
          const EARLIEST_STOP* stop);
    STATE(const STATE&) = delete;
    STATE& operator=(const STATE&) = delete;
    ~STATE();

    // Returns false when `stop` ended the run before the hand-over; on_record has then not been
    // called at all.
    bool run(const ENGINE_FLOW::ON_RECORD& on_record);

private:
    struct FLOW_ELEMENT
    {
        // Null before construction, after a construction that yielded no object, for a skipped
        // element, and again once the block has been handed over.
        std::unique_ptr<PE> m_object;
        ELEMENT_STATUS m_status = ELEMENT_STATUS::OK;
        // Filled by build_graph() from the design, before there is an object, so that a skipped or
        // failed element still reports the powers it was given.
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
    // Element numbers are this plus the index: with a first number of 101, the element at index 4
    // is 105.
    const int m_first_id;
    // Null when no error found elsewhere can cut this run short.
    const EARLIEST_STOP* const m_stop;
    std::unique_ptr<GRX_MICRO_TNODES_DAG> m_graph;
    std::vector<FLOW_ELEMENT> m_elements;
    // Lasts for the whole run, unlike the parent texts, which are good for one block.
    RECENT_TEXTS m_texts;
    // Of the block being handed over.
    PARENT_TEXTS m_parent_texts;
    // Where each element is in the graph.
    std::vector<GRX_DAG_NODE> m_nodes;
};

FLOW_RUN::FLOW_RUN(const DESIGN& design, ENGINE_FLOW::OPTIONS options, int first_id,
                   const EARLIEST_STOP* stop)
    : m_state(std::make_unique<STATE>(design, options, first_id, stop))
{}

// Defined here because the unique_ptr needs the complete STATE to destroy it.
FLOW_RUN::~FLOW_RUN() = default;

bool FLOW_RUN::run(const ENGINE_FLOW::ON_RECORD& on_record)
{
    return m_state->run(on_record);
}

FLOW_RUN::STATE::STATE(const DESIGN& design, ENGINE_FLOW::OPTIONS options, int first_id,
                       const EARLIEST_STOP* stop)
    : m_design(design), m_options(options), m_first_id(first_id), m_stop(stop),
      m_graph(std::make_unique<GRX_MICRO_TNODES_DAG>())
{
    // Sized once and not grown during the run, so the FLOW_ELEMENT references that the steps hold
    // stay valid.
    m_elements.resize(design.element_count());
    m_nodes.resize(design.element_count());
}

FLOW_RUN::STATE::~STATE()
{
    // Does the work when a run stops early or throws; after a full hand-over nothing is left here.
    // Going backwards destroys sub-blocks before their top level, an order that the vector's own
    // destructor does not promise.
    for (auto element = m_elements.rbegin(); element != m_elements.rend(); ++element) {
        element->m_object.reset();
    }
    // Goes last, since the elements were built on its nodes.
    m_graph.reset();
}

bool FLOW_RUN::STATE::run(const ENGINE_FLOW::ON_RECORD& on_record)
{
    // Messages left in the log from earlier would otherwise be put down to the first element.
    MSG_DEBUG_LOG::clear();
    // Asked here as well as in phase(), so that a run that can no longer matter does not build its
    // graph.
    if (m_stop != nullptr && !m_stop->could_meet_earlier(OPERATION::CONSTRUCT, m_first_id)) {
        return false;
    }
    build_graph();
    // A false return comes from m_stop alone. An element's failure either stays on that element or
    // leaves as FLOW_STOPPED.
    if (!phase(OPERATION::CONSTRUCT,
               [this](const DESIGN_BLOCK& block, const DESIGN_ELEMENT& element, std::size_t index,
                      std::size_t top_level) { construct(block, element, index, top_level); })) {
        return false;
    }
    // Only the construction needs them: a design holds millions of elements.
    m_nodes = std::vector<GRX_DAG_NODE>();
    if (!phase(OPERATION::ANNOTATE_POWER,
               [this](const DESIGN_BLOCK& block, const DESIGN_ELEMENT& element, std::size_t index,
                      std::size_t) {
                   call(block, element, index, OPERATION::ANNOTATE_POWER,
                        [](PE& object, FLOW_ELEMENT&) { object.annotate_power(); });
               })) {
        return false;
    }
    if (!phase(OPERATION::ANNOTATE_TOGGLE_RATE,
               [this](const DESIGN_BLOCK& block, const DESIGN_ELEMENT& element, std::size_t index,
                      std::size_t) {
                   call(block, element, index, OPERATION::ANNOTATE_TOGGLE_RATE,
                        [&block](PE& object, FLOW_ELEMENT&) {
                            ELEMENT_DRIVER::annotate_toggle_rate(block.m_class, object);
                        });
               })) {
        return false;
    }
    if (!phase(OPERATION::SCALE_DYNAMIC_POWER_AT_VID_MAX,
               [this](const DESIGN_BLOCK& block, const DESIGN_ELEMENT& element, std::size_t index,
                      std::size_t) {
                   call(block, element, index, OPERATION::SCALE_DYNAMIC_POWER_AT_VID_MAX,
                        [](PE& object, FLOW_ELEMENT& state) {
                            for (POWER_RECORD& power : state.m_power) {
                                // The call changes its argument in place, so it gets a copy and
                                // m_before keeps the design's value. If it throws on the second of
                                // three powers, the first stays SCALED and the other two stay
                                // NOT_SCALED.
                                double scaled = power.m_before;
                                object.scale_dynamic_power_at_vid_max(kind(power.m_rail), scaled);
                                power.m_after = scaled;
                                // Anything not finite counts as overflow, a NaN as well as an
                                // infinity: a power of 1e308 scaled by 10 becomes infinite.
                                power.m_state = std::isfinite(scaled) ? POWER_STATE::SCALED
                                                                      : POWER_STATE::OVERFLOW;
                            }
                        });
               })) {
        return false;
    }
    if (!phase(OPERATION::GET_VEXO_INFO, [this](const DESIGN_BLOCK& block,
                                                const DESIGN_ELEMENT& element, std::size_t index,
                                                std::size_t) {
            // Leaves m_vexo null, which tells a report that the element was not asked.
            if (!element.m_get_vexo_info) {
                return;
            }
            call(block, element, index, OPERATION::GET_VEXO_INFO,
                 [&element](PE& object, FLOW_ELEMENT& state) {
                     PE_VEXO_INFO_MAP report_info;
                     PE_VEXO_VALUE_MAP values;
                     const bool returned = object.get_vexo_info(report_info, values);
                     // Built while the object is still there, because the split asks it for its
                     // type and its count of base calls.
                     state.m_vexo = vexo_record(object, element, returned, report_info, values);
                 });
        })) {
        return false;
    }
    // Reached only when every phase has run over the whole design, so no record goes out before
    // the last operation is done.
    hand_over(on_record);
    return true;
}

// Calls step(block, element, index, index of the block's top level) for
// every element, in design order.
template <class STEP>
void FLOW_RUN::STATE::for_each_element(STEP&& step)
{
    // Two blocks, the first with two sub-blocks and the second with none, give indices 0, 1, 2, 3
    // and top levels 0, 0, 0, 3. The arrays of STATE rely on this numbering.
    std::size_t index = 0;
    for (const DESIGN_BLOCK& block : m_design.m_blocks) {
        const std::size_t top_level = index;
        // The top level is passed from its own copy, since `index` changes in the same argument
        // list.
        step(block, block.m_top_level, index++, top_level);
        for (const DESIGN_ELEMENT& sub_block : block.m_sub_blocks) {
            step(block, sub_block, index++, top_level);
        }
    }
}

// Runs one operation on every element, unless an error found elsewhere
// comes before any that it could meet.
template <class STEP>
bool FLOW_RUN::STATE::phase(OPERATION operation, STEP&& step)
{
    // Checked once, before the first element; a phase that has begun runs to its end unless
    // something throws.
    if (m_stop != nullptr && !m_stop->could_meet_earlier(operation, m_first_id)) {
        return false;
    }
    PROGRESS_METER* const progress = m_options.m_progress;
    if (progress != nullptr) {
        // The total counts the elements that the step passes over too, and each of them still
        // makes a progress step, so the meter reaches it.
        progress->phase(phase_name(operation), m_elements.size());
    }
    for_each_element([&](const DESIGN_BLOCK& block, const DESIGN_ELEMENT& element,
                         std::size_t index, std::size_t top_level) {
        step(block, element, index, top_level);
        if (progress != nullptr) {
            progress->step();
        }
    });
    return true;
}

void FLOW_RUN::STATE::build_graph()
{
    // Carries the current block's top node from its own visit to those of its sub-blocks, which
    // design order puts right after it.
    GRX_DAG_NODE top_node{};
    for_each_element([&](const DESIGN_BLOCK&, const DESIGN_ELEMENT& element, std::size_t index,
                         std::size_t top_level) {
        // A top-level element becomes a root of the graph; a sub-block hangs below its block's
        // root.
        const GRX_DAG_NODE node = index == top_level ? m_graph->add_node(element.m_kind)
                                                     : m_graph->add_child(top_node, element.m_kind);
        if (index == top_level) {
            top_node = node;
        }
        if (element.m_port_attr_map) {
            hang_port_attr_map(*m_graph, node, element);
        }
        m_nodes[index] = node;
        std::vector<POWER_RECORD>& powers = m_elements[index].m_power;
        powers.reserve(element.m_power.size());
        for (const auto& [rail, power] : element.m_power) {
            // NOT_SCALED holds until the scaling of this very power returns, so m_after means
            // nothing before then.
            POWER_RECORD& record = powers.emplace_back(rail, POWER_STATE::NOT_SCALED, power, 0.0);
            record.m_vid_bin = element.m_vid_bin;
            record.m_vid_max = element.m_vid_max_voltage;
            if (element.m_supplies) {
                // An element has few supplies.
                for (const auto& [supplied_rail, voltage] : *element.m_supplies) {
                    if (supplied_rail == rail) {
                        // Tells a rail supplied at 0 from one with no supply, as m_nominal is 0 in
                        // both cases.
                        record.m_supplied = true;
                        record.m_nominal = voltage;
                        break;
                    }
                }
            }
        }
    });
}

void FLOW_RUN::STATE::construct(const DESIGN_BLOCK& block, const DESIGN_ELEMENT& element,
                                std::size_t index, std::size_t top_level)
{
    FLOW_ELEMENT& state = m_elements[index];
    PE* parent = nullptr;
    if (index != top_level) {
        parent = m_elements[top_level].m_object.get();
        // Happens when the top level failed before it yielded an object and the run keeps going. A
        // top level that failed later, in set_up() for example, still has its object and serves as
        // parent.
        if (parent == nullptr) {
            state.m_status = ELEMENT_STATUS::SKIPPED;
            return;
        }
    }
    // Uses guarded() directly, because call() passes over an element without an object.
    guarded(block, element, index, OPERATION::CONSTRUCT, [&] {
        state.m_object = ELEMENT_DRIVER::construct(
            block.m_class, m_first_id + static_cast<int>(index), kind(element.m_kind),
            m_nodes[index], parent, block.instance_path(element));
        // Inside the guard too: an error in the set-up counts as a construction failure, but the
        // object stays in place and can still be observed.
        ELEMENT_DRIVER::set_up(element, *state.m_object);
    });
}

// Runs `body` on an element still taking part. Both tests are needed: a skipped element has no
// object but no error either, while one that failed after it was built has both an object and an
// error.
template <class BODY>
void FLOW_RUN::STATE::call(const DESIGN_BLOCK& block, const DESIGN_ELEMENT& element,
                           std::size_t index, OPERATION operation, BODY&& body)
{
    FLOW_ELEMENT& state = m_elements[index];
    if (state.m_object == nullptr || state.m_internal_error) {
        return;
    }
    guarded(block, element, index, operation, [&] { body(*state.m_object, state); });
}

// Runs `body`, keeping the debug messages that it produced on the element,
// and its internal error if it reports one.
template <class BODY>
void FLOW_RUN::STATE::guarded(const DESIGN_BLOCK& block, const DESIGN_ELEMENT& element,
                              std::size_t index, OPERATION operation, BODY&& body)
{
    FLOW_ELEMENT& state = m_elements[index];
    // Catches internal errors only; any other exception leaves the run, and the destructor then
    // destroys the elements in order.
    try {
        body();
    } catch (const MSG_INTERNAL_ERROR& error) {
        // Must come before trace(), which runs the element again and clears the log when it is
        // done.
        take_debug_messages(state, operation);
        state.m_internal_error = std::make_unique<INTERNAL_ERROR_RECORD>();
        INTERNAL_ERROR_RECORD& failure = *state.m_internal_error;
        failure.m_operation = operation;
        failure.m_module = error.module();
        failure.m_file = error.file();
        failure.m_line = error.line();
        failure.m_message = error.message();
        // Needs m_operation set already, as the second run goes as far as that operation.
        trace(block, element, index, failure);
        state.m_status = ELEMENT_STATUS::INTERNAL_ERROR;
        if (!m_options.m_keep_going) {
            // The record takes the error and the kept data out of `state`. That is fine here
            // because the run ends with this throw.
            throw FLOW_STOPPED(record_kept(block, element, index), block.m_instance, block.m_class);
        }
        return;
    }
    take_debug_messages(state, operation);
}

void FLOW_RUN::STATE::trace(const DESIGN_BLOCK& block, const DESIGN_ELEMENT& element,
                            std::size_t index, INTERNAL_ERROR_RECORD& error)
{
    const int id = m_first_id + static_cast<int>(index);
    // An object exists if the failure came in its set-up or later, and it knows its own node and
    // parent.
    if (const PE* object = m_elements[index].m_object.get()) {
        trace_failure(block, element, id, object->get_node(), object->get_parent(), error);
        return;
    }
    // It failed as it was built: its node and parent are the flow's.
    PE_BASE* parent = nullptr;
    if (&element != &block.m_top_level) {
        // The element's position among the sub-blocks follows from its address, so `element` must
        // be the one inside the block, not a copy.
        const auto sub_block = static_cast<std::size_t>(&element - block.m_sub_blocks.data());
        // Steps back to the top level's index. With a top level at 10, the sub-block at position 2
        // has index 13, and 13 - 1 - 2 is 10.
        parent = m_elements[index - 1 - sub_block].m_object.get();
    }
    trace_failure(block, element, id, m_nodes[index], parent, error);
}

void FLOW_RUN::STATE::take_debug_messages(FLOW_ELEMENT& state, OPERATION operation)
{
    if (MSG_DEBUG_LOG::messages().empty()) {
        return;
    }
    // Taking the messages empties the log, so the next operation starts with none and each message
    // is filed under the element and operation that produced it.
    for (MSG_DEBUG_MESSAGE& message : MSG_DEBUG_LOG::take()) {
        state.m_debug_messages.push_back(DEBUG_RECORD{operation, std::move(message.m_module),
                                                      message.m_level, std::move(message.m_text)});
    }
}

// The record of an element without asking the element, which may be gone:
// what the design gave it that a report shows, and what the flow kept of it.
ELEMENT_RECORD FLOW_RUN::STATE::record_kept(const DESIGN_BLOCK& block,
                                            const DESIGN_ELEMENT& element, std::size_t index)
{
    // Moves the kept data out, so it may be called once per element: a second record would lack
    // its powers, messages and error.
    FLOW_ELEMENT& state = m_elements[index];
    ELEMENT_RECORD record;
    record.m_id = m_first_id + static_cast<int>(index);
    // Compared by address, so the caller must pass the block's own element.
    record.m_is_top_level = &element == &block.m_top_level;
    record.m_kind = element.m_kind;
    record.m_top_level_kind = block.m_top_level.m_kind;
    record.m_used = element.m_used;
    // Set only when the element has a path of its own; a null path stands for the block's.
    if (const std::optional<std::string>& own = element.rare_fields().m_instance_path) {
        record.m_instance_path = std::make_unique<std::string>(*own);
    }
    record.m_status = state.m_status;
    record.m_power = std::move(state.m_power);
    record.m_vexo = std::move(state.m_vexo);
    record.m_debug_messages = std::move(state.m_debug_messages);
    record.m_internal_error = std::move(state.m_internal_error);
    return record;
}

// Hands over each block's records, then destroys its elements: the
// sub-blocks first, and last the top-level element that they read through.
void FLOW_RUN::STATE::hand_over(const ENGINE_FLOW::ON_RECORD& on_record)
{
    std::size_t first = 0;
    for (const DESIGN_BLOCK& block : m_design.m_blocks) {
        // The texts known so far belong to the previous block's top level, and the same kind may
        // read differently in this one.
        m_parent_texts.clear();
        on_record(block, record_observed(block, block.m_top_level, first));
        for (std::size_t sub_block = 0; sub_block < block.m_sub_blocks.size(); ++sub_block) {
            on_record(block,
                      record_observed(block, block.m_sub_blocks[sub_block], first + 1 + sub_block));
        }
        // Runs only after all of the block's records are made, because a sub-block's frequency
        // text is read through the top level. For a block of three at index 0 it visits 2, 1, 0
        // and stops without wrapping below zero.
        for (std::size_t index = first + block.element_count(); index-- > first;) {
            m_elements[index].m_object.reset();
        }
        first += block.element_count();
    }
    // Assigning a new vector gives the memory back at once and leaves the destructor no elements
    // to visit.
    m_elements = std::vector<FLOW_ELEMENT>();
    m_graph.reset();
}

// The kept record with what the live element itself holds.
ELEMENT_RECORD FLOW_RUN::STATE::record_observed(const DESIGN_BLOCK& block,
                                                const DESIGN_ELEMENT& element, std::size_t index)
{
    ELEMENT_RECORD record = record_kept(block, element, index);
    // An element that failed after it was built is still asked, so its record shows what it had
    // set by then. One without an object keeps the block's top-level kind, codes of -1 and no
    // rates.
    if (const PE* object = m_elements[index].m_object.get()) {
        record.m_top_level_kind = object->get_top_level_type();
        record.m_category = object->get_category();
        record.m_model_group = object->get_model_group();
        record.m_ippwrmod_calls = IPPWRMOD_CALLS(object->get_ippwrmod_calls());
        record.m_toggle_rates = toggle_rate_records(*object, element, m_texts, m_parent_texts);
    }
    return record;
}

} // namespace pe_kv_host
