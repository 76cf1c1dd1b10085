// What the flow observed of each element: the inputs it was given come from
// the design, everything here from the elements and the host services.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/grx_micro_tnodes_dag.h"
#include "host/pe.h"
#include "reference_host/design/design.h"

namespace pe_kv_host {

// The operations of the flow, in the order in which it runs them.
enum class OPERATION
{
    CONSTRUCT,
    ANNOTATE_POWER,
    ANNOTATE_TOGGLE_RATE,
    SCALE_DYNAMIC_POWER_AT_VID_MAX,
    GET_VEXO_INFO,
};

// "constructor", "annotate_power", ...
const char* operation_name(OPERATION operation) noexcept;

struct TOGGLE_RATE_RESULT
{
    std::int32_t m_port = 0;
    // The kind of the port's attribute node and the frequency text that the
    // element read through it; none when the port has no single node.
    std::optional<std::int32_t> m_attribute;
    std::string m_frequency;
    float m_rate = 0.0F;
};

struct POWER_RESULT
{
    std::int32_t m_rail = 0;
    // Whether the scaling completed and m_after holds its result.
    bool m_scaled = false;
    double m_before = 0.0;
    double m_after = 0.0;

    // The scaled power, when the scaling completed.
    std::optional<double> after() const noexcept
    {
        return m_scaled ? std::optional<double>(m_after) : std::nullopt;
    }
};

// after / before, when both are known and the quotient is a number.
std::optional<double> scaling_factor(const POWER_RESULT& power) noexcept;

struct VEXO_RESULT
{
    bool m_result = false;
    // The report entries as the engine's part wrote them, and those that the
    // element added or changed.
    std::vector<std::pair<std::string, std::string>> m_base_entries;
    std::vector<std::pair<std::string, std::string>> m_element_entries;
    // The value map, by key.
    std::vector<std::pair<std::string, float>> m_values;
};

struct DEBUG_RECORD
{
    OPERATION m_operation = OPERATION::CONSTRUCT;
    std::string m_module;
    int m_level = 0;
    std::string m_text;
};

struct INTERNAL_ERROR_RECORD
{
    OPERATION m_operation = OPERATION::CONSTRUCT;
    std::string m_module;
    std::string m_file;
    int m_line = 0;
    std::string m_message;
};

struct ELEMENT_RESULT
{
    const DESIGN_BLOCK* m_block = nullptr;
    const DESIGN_ELEMENT* m_element = nullptr;
    int m_id = 0;
    bool m_is_top_level = false;
    bool m_constructed = false;
    // Set when the element was never constructed because its block's
    // top-level element was not.
    bool m_skipped = false;
    std::vector<POWER_RESULT> m_power;
    // What only some elements have is held apart: a design holds millions
    // of elements.
    std::unique_ptr<VEXO_RESULT> m_vexo;
    std::vector<DEBUG_RECORD> m_debug_messages;
    std::unique_ptr<INTERNAL_ERROR_RECORD> m_internal_error;

    const std::string& instance_path() const { return m_block->instance_path(*m_element); }
    // "ok", "internal_error" or "skipped".
    const char* status() const noexcept;
};

struct RAIL_TOTAL
{
    std::int32_t m_rail = 0;
    double m_before = 0.0;
    double m_after = 0.0;
    // How many elements' power of the rail was summed: those whose scaling
    // completed.
    std::size_t m_elements = 0;
};

// What the element's base holds after the flow.
struct ELEMENT_STATE
{
    std::int32_t m_top_level_kind = 0;
    int m_category = -1;
    int m_model_group = -1;
    // The argument of every annotate_power_ippwrmod call.
    const std::vector<bool>* m_ippwrmod_calls = nullptr;
};

// The results of a run, and the graph and elements of the run: they stay
// alive until the result is destroyed, so that the report reads what the
// elements hold, as the engine does, without a copy.
class RUN_RESULT
{
public:
    RUN_RESULT();
    RUN_RESULT(RUN_RESULT&&) noexcept;
    RUN_RESULT& operator=(RUN_RESULT&&) noexcept;
    // Destroys the elements, in the reverse order of their construction,
    // then the graph.
    ~RUN_RESULT();

    std::vector<ELEMENT_RESULT> m_elements;
    std::vector<RAIL_TOTAL> m_totals;
    std::size_t m_internal_errors = 0;

    // The element of m_elements[index]; null if it was never constructed.
    const PE* object(std::size_t index) const noexcept
    {
        return index < m_objects.size() ? m_objects[index].get() : nullptr;
    }
    ELEMENT_STATE state(std::size_t index) const;
    // Every toggle rate that the element set, in order, with the attribute
    // node and frequency text of its port, into `rates`.
    void toggle_rates(std::size_t index, std::vector<TOGGLE_RATE_RESULT>& rates) const;

    // For the flow, which builds them.
    std::unique_ptr<GRX_MICRO_TNODES_DAG> m_graph;
    std::vector<std::unique_ptr<PE>> m_objects;

private:
    void destroy() noexcept;
};

} // namespace pe_kv_host
