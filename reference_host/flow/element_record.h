// What the flow observed of each element: what it was given that a report
// shows, and what the element and the host's services did with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "reference_host/flow/operation.h"

namespace pe_kv_host {

enum class ELEMENT_STATUS : std::uint8_t
{
    OK,
    // The element reported an internal error; it took no further part.
    INTERNAL_ERROR,
    // Never constructed: its block's top-level element was not.
    SKIPPED,
};
constexpr std::size_t ELEMENT_STATUS_COUNT = 3;

// "ok", "internal_error", "skipped".
const char* status_name(ELEMENT_STATUS status) noexcept;

struct TOGGLE_RATE_RECORD
{
    std::int32_t m_port = 0;
    float m_rate = 0.0F;
    // The kind of the port's attribute node and the frequency text that the
    // element read through it; none when the port has no single node.
    std::optional<std::int32_t> m_attribute;
    // Null: no text. Many ports read the same few texts, which they share.
    std::shared_ptr<const std::string> m_frequency;

    const std::string& frequency() const noexcept;
};

// The argument of each annotate_power_ippwrmod call, in order. An element
// makes one call or none, so a few are held in place.
class IPPWRMOD_CALLS
{
public:
    IPPWRMOD_CALLS() = default;
    explicit IPPWRMOD_CALLS(const std::vector<bool>& calls);

    std::size_t size() const noexcept { return m_more ? m_more->size() : m_count; }
    bool empty() const noexcept { return size() == 0; }
    bool operator[](std::size_t call) const noexcept
    {
        return m_more ? (*m_more)[call] : (m_bits >> call & 1U) != 0;
    }

private:
    static constexpr std::size_t IN_PLACE = 32;

    std::uint32_t m_count = 0;
    std::uint32_t m_bits = 0;
    std::unique_ptr<std::vector<bool>> m_more;
};

// What became of a rail power in the VID-max scaling.
enum class POWER_STATE : std::uint8_t
{
    // The scaling did not run or did not complete: its element failed, or
    // was skipped after one, before its scaling.
    NOT_SCALED,
    SCALED,
    // The scaling completed, but its result is beyond the range of a double:
    // no number to report or to sum.
    OVERFLOW,
};
constexpr std::size_t POWER_STATE_COUNT = 3;

// "not_scaled", "scaled", "overflow".
const char* power_state_name(POWER_STATE state) noexcept;

// Why a power's factor is what it is, read from what the element was given
// and from the factor itself.
enum class FACTOR_REASON : std::uint8_t
{
    // The scaling did not complete, or overflowed: no factor.
    NONE,
    // A factor other than 1.
    SCALED,
    // A factor of 1 because the element is not VID-binned.
    NOT_VID_BINNED,
    // A factor of 1 because its maximum VID voltage is its nominal one.
    VID_MAX_AT_NOMINAL,
    // A factor of 1 although VID-binned at another voltage than the
    // nominal: the element's class does not scale this rail.
    RAIL_NOT_SCALED,
};

// "scaled", "not_vid_binned", "vid_max_at_nominal", "rail_not_scaled";
// null for NONE.
const char* factor_reason_name(FACTOR_REASON reason) noexcept;

struct POWER_RECORD
{
    POWER_RECORD() = default;
    POWER_RECORD(std::int32_t rail, POWER_STATE state, double before, double after)
    noexcept : m_rail(rail), m_state(state), m_before(before), m_after(after)
    {}

    std::int32_t m_rail = 0;
    POWER_STATE m_state = POWER_STATE::NOT_SCALED;
    // What the element was given for the rail, in the design's voltage
    // unit, for a report to say why the factor is what it is: whether it
    // is VID-binned, its nominal voltage for the rail (if it has one), and
    // its maximum VID voltage.
    bool m_vid_bin = false;
    bool m_supplied = false;
    std::int32_t m_nominal = 0;
    std::int32_t m_vid_max = 0;
    double m_before = 0.0;
    // The scaling's result, as it came: infinite when it overflowed.
    double m_after = 0.0;

    // The scaled power, when the scaling completed within range.
    std::optional<double> after() const noexcept
    {
        return m_state == POWER_STATE::SCALED ? std::optional<double>(m_after) : std::nullopt;
    }
    // after / before, when both are known and the quotient is a number.
    std::optional<double> factor() const noexcept;
};

FACTOR_REASON factor_reason(const POWER_RECORD& power) noexcept;

struct VEXO_RECORD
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

// An input of the design that an element read, by its JSON pointer.
struct DESIGN_INPUT
{
    enum class SHAPE : std::uint8_t
    {
        // The design does not give it: the element read its default.
        NOT_GIVEN,
        // A string, in m_value.
        TEXT,
        // An integer, or true or false, as JSON writes it in m_value.
        LITERAL,
        // An array of m_length elements.
        ARRAY,
    };

    std::string m_pointer;
    SHAPE m_shape = SHAPE::NOT_GIVEN;
    std::string m_value;
    std::size_t m_length = 0;
};

struct INTERNAL_ERROR_RECORD
{
    OPERATION m_operation = OPERATION::CONSTRUCT;
    std::string m_module;
    std::string m_file;
    int m_line = 0;
    std::string m_message;
    // Where the element stands in the design: its object's JSON pointer,
    // line and column (a top-level element's: its block's).
    std::string m_element_pointer;
    std::size_t m_element_line = 0;
    std::size_t m_element_column = 0;
    // What the element was reading from the design when it failed, as the
    // host saw it ask; empty when the failure followed no input of the design.
    std::vector<DESIGN_INPUT> m_inputs;
};

// One element, in the design's order. Nothing here points into the design
// or at the element, which the flow destroys as the engine does once it has
// observed it: a report outlives both.
struct ELEMENT_RECORD
{
    // The engine's number, from 1 in design order.
    int m_id = 0;
    std::int32_t m_kind = 0;
    // As the element's base derived it; the block's for an element never
    // constructed.
    std::int32_t m_top_level_kind = 0;
    // The classification codes; -1 while unset.
    int m_category = -1;
    int m_model_group = -1;
    ELEMENT_STATUS m_status = ELEMENT_STATUS::OK;
    bool m_is_top_level = false;
    bool m_used = true;
    IPPWRMOD_CALLS m_ippwrmod_calls;
    // Every toggle rate that the element set, in order.
    std::vector<TOGGLE_RATE_RECORD> m_toggle_rates;
    // Every rail power given, in the design's order.
    std::vector<POWER_RECORD> m_power;
    // What only some elements have is held outside the record: a design
    // holds millions of elements. Null: get_vexo_info was not called.
    std::unique_ptr<VEXO_RECORD> m_vexo;
    std::vector<DEBUG_RECORD> m_debug_messages;
    std::unique_ptr<INTERNAL_ERROR_RECORD> m_internal_error;
    // Null: the block's instance path.
    std::unique_ptr<std::string> m_instance_path;
};

} // namespace pe_kv_host
