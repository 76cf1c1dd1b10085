/*
 * Holds what a run leaves behind and answers the report's questions from the live elements.
 * m_elements and m_objects run parallel by index, and object() gives null where nothing was
 * constructed, so state() and toggle_rates() both handle that case. Elements must go before the
 * graph, which destroy() ensures for destruction and move assignment alike.
 */
#include "reference_host/flow/run_result.h"

#include <cmath>

namespace pe_kv_host {

const char* operation_name(OPERATION operation) noexcept
{
    switch (operation) {
    case OPERATION::CONSTRUCT:
        return "constructor";
    case OPERATION::ANNOTATE_POWER:
        return "annotate_power";
    case OPERATION::ANNOTATE_TOGGLE_RATE:
        return "annotate_toggle_rate";
    case OPERATION::SCALE_DYNAMIC_POWER_AT_VID_MAX:
        return "scale_dynamic_power_at_vid_max";
    case OPERATION::GET_VEXO_INFO:
        return "get_vexo_info";
    }
    return "?";
}

std::optional<double> scaling_factor(const POWER_RESULT& power) noexcept
{
    const std::optional<double> after = power.after();
    // A zero power before scaling has no ratio. With 2.0 before and 3.0 after, the factor is 1.5.
    if (!after || power.m_before == 0.0) {
        return std::nullopt;
    }
    const double factor = *after / power.m_before;
    // A tiny divisor can overflow the quotient to infinity, and NaN inputs carry through.
    if (!std::isfinite(factor)) {
        return std::nullopt;
    }
    return factor;
}

RUN_RESULT::RUN_RESULT() = default;
RUN_RESULT::RUN_RESULT(RUN_RESULT&&) noexcept = default;

RUN_RESULT& RUN_RESULT::operator=(RUN_RESULT&& other) noexcept
{
    if (this != &other) {
        // The old elements must go first: memberwise assignment would replace m_graph, and so
        // destroy the old graph, while they still exist.
        destroy();
        m_elements = std::move(other.m_elements);
        m_totals = std::move(other.m_totals);
        m_internal_errors = other.m_internal_errors;
        m_graph = std::move(other.m_graph);
        m_objects = std::move(other.m_objects);
    }
    return *this;
}

RUN_RESULT::~RUN_RESULT()
{
    destroy();
}

void RUN_RESULT::destroy() noexcept
{
    // Popping from the back fixes the reverse order, which the vector's own destructor does not
    // promise.
    while (!m_objects.empty()) {
        m_objects.pop_back();
    }
    m_graph.reset();
}

ELEMENT_STATE RUN_RESULT::state(std::size_t index) const
{
    ELEMENT_STATE state;
    // The design's kind stands in when the element was never constructed; otherwise the element's
    // own answer replaces it.
    state.m_top_level_kind = m_elements[index].m_block->m_top_level.m_kind;
    if (const PE* element = object(index)) {
        state.m_top_level_kind = element->get_top_level_type();
        state.m_category = element->get_category();
        state.m_model_group = element->get_model_group();
        // Borrowed from the element, so the pointer must not outlive this result.
        state.m_ippwrmod_calls = &element->get_ippwrmod_calls();
    }
    return state;
}

void RUN_RESULT::toggle_rates(std::size_t index, std::vector<TOGGLE_RATE_RESULT>& rates) const
{
    // Lets a caller reuse one vector across elements; an unconstructed element leaves it empty.
    rates.clear();
    const PE* element = object(index);
    if (element == nullptr) {
        return;
    }
    const DESIGN_ELEMENT& design = *m_elements[index].m_element;
    const std::vector<PE_TOGGLE_RATE>& set = element->get_toggle_rates();
    for (const PE_TOGGLE_RATE& rate_set : set) {
        TOGGLE_RATE_RESULT& rate = rates.emplace_back();
        rate.m_port = rate_set.m_port;
        rate.m_rate = rate_set.m_rate;
    }
    if (!design.m_port_attr_map) {
        return;
    }
    // The element sets one rate per port of the map, in the map's order.
    std::size_t rate_index = 0;
    design.m_port_attr_map->for_each_port([&](const DESIGN_PORT_MAP::PORT& port) {
        if (rate_index < rates.size()) {
            // Pairing is by position, so the index advances even when the port kinds differ; that
            // rate then keeps no attribute or frequency.
            TOGGLE_RATE_RESULT& rate = rates[rate_index++];
            if (port.m_kind == rate.m_port && port.m_attribute_count == 1) {
                rate.m_attribute = port.m_attributes[0];
                rate.m_frequency =
                    element->get_attribute_value(GRX_MICRO_TNODES_ENUM(*rate.m_attribute));
            }
        }
    });
}

const char* ELEMENT_RESULT::status() const noexcept
{
    // An internal error takes precedence over the skipped flag.
    if (m_internal_error) {
        return "internal_error";
    }
    return m_skipped ? "skipped" : "ok";
}

} // namespace pe_kv_host
