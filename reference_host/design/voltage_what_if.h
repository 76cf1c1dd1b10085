#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "reference_host/design/design_block.h"
#include "reference_host/design/design_units.h"

namespace pe_kv_host {

// A voltage as a user writes one: a positive number, in the design's
// voltage unit or with a unit of its own ("900", "900mV", "0.9V").
struct VOLTAGE_TEXT
{
    std::string m_text;
    double m_value = 0.0;
    std::optional<VOLTAGE_UNIT> m_unit;
};

// The voltage that `text` writes, or none when it is not one.
std::optional<VOLTAGE_TEXT> parse_voltage_text(std::string_view text);

// What a what-if asks: voltages as the user wrote them.
struct VOLTAGE_OVERRIDES
{
    std::optional<VOLTAGE_TEXT> m_vid_max;
    // By rail, in the order given.
    std::vector<std::pair<std::int32_t, VOLTAGE_TEXT>> m_supplies;

    bool empty() const noexcept { return !m_vid_max && m_supplies.empty(); }
};

// The overrides in the design's voltage unit, as a report records them.
struct WHAT_IF
{
    std::optional<std::int32_t> m_vid_max;
    std::vector<std::pair<std::int32_t, std::int32_t>> m_supplies;

    bool empty() const noexcept { return !m_vid_max && m_supplies.empty(); }
};

// A what-if that cannot be: the user's mistake, said in the words of the
// option ("--supply 3030=0.8505V: ...").
class WHAT_IF_ERROR : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Makes each block of a design as if the design had said what the overrides
// say: every VID-binned element's maximum VID voltage, and every element's
// nominal voltage of a rail that it is supplied by.
class VOLTAGE_WHAT_IF
{
public:
    // Throws WHAT_IF_ERROR for a voltage that the design's unit cannot
    // hold as the design would (a whole number, from 1 to 2^31 - 1).
    VOLTAGE_WHAT_IF(const VOLTAGE_OVERRIDES& overrides, VOLTAGE_UNIT design_unit);

    void apply(DESIGN_BLOCK& block);
    // Once every block has been through apply(): throws WHAT_IF_ERROR for a
    // rail that no element of the design is supplied by.
    void check_rails_used() const;

    const WHAT_IF& what_if() const noexcept { return m_what_if; }

private:
    using SUPPLIES = std::vector<std::pair<std::int32_t, std::int32_t>>;

    void apply(DESIGN_ELEMENT& element);

    WHAT_IF m_what_if;
    VOLTAGE_UNIT m_unit;
    std::set<std::int32_t> m_rails_used;
    // A block's elements share their supplies with its defaults: each shared
    // list is rewritten once a block. The list replaced is kept, so that its
    // address names no other list meanwhile.
    std::map<const SUPPLIES*,
             std::pair<std::shared_ptr<const SUPPLIES>, std::shared_ptr<const SUPPLIES>>>
        m_rewritten;
};

} // namespace pe_kv_host
