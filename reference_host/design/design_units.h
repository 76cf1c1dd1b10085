// The units in which a design gives its powers and voltages.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pe_kv_host {

enum class POWER_UNIT : std::uint8_t
{
    W,
    MW,
    UW,
    NW,
};

enum class VOLTAGE_UNIT : std::uint8_t
{
    V,
    MV,
    UV,
};

// What a design declares; where it declares nothing the host assumes watts
// and millivolts, the units of the example designs. Only the reports read
// the units: the scaling divides one voltage by another, so their unit
// cancels out, and the powers are scaled as given.
struct DESIGN_UNITS
{
    static constexpr POWER_UNIT ASSUMED_POWER = POWER_UNIT::W;
    static constexpr VOLTAGE_UNIT ASSUMED_VOLTAGE = VOLTAGE_UNIT::MV;

    std::optional<POWER_UNIT> m_power;
    std::optional<VOLTAGE_UNIT> m_voltage;

    POWER_UNIT power() const noexcept { return m_power.value_or(ASSUMED_POWER); }
    VOLTAGE_UNIT voltage() const noexcept { return m_voltage.value_or(ASSUMED_VOLTAGE); }
};

// The names that a design gives some of its rails: a rail kind and its name.
using RAIL_NAMES = std::vector<std::pair<std::int32_t, std::string>>;

// "W", "mW", "uW", "nW", as designs and reports write them.
const char* unit_name(POWER_UNIT unit) noexcept;
// "V", "mV", "uV".
const char* unit_name(VOLTAGE_UNIT unit) noexcept;
// The power of ten of the unit in watts or volts: -3 for mW.
int unit_exponent(POWER_UNIT unit) noexcept;
int unit_exponent(VOLTAGE_UNIT unit) noexcept;

std::optional<POWER_UNIT> power_unit_from_name(std::string_view name) noexcept;
std::optional<VOLTAGE_UNIT> voltage_unit_from_name(std::string_view name) noexcept;
// Every unit's name, in the order that a message lists them: "W", "mW", "uW", "nW".
std::vector<std::string_view> power_unit_names();
std::vector<std::string_view> voltage_unit_names();

} // namespace pe_kv_host
