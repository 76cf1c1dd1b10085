/*
 * Answers questions about units from two constant tables. Lookups by unit use the enum value as an
 * index, lookups by name walk the rows, and the lists of names come out in row order, so the
 * tables alone decide names, exponents and order.
 */
#include "reference_host/design/design_units.h"

#include <array>

namespace pe_kv_host {

namespace {

template <class UNIT>
struct UNIT_INFO
{
    UNIT m_unit;
    const char* m_name;
    // The power of ten to the base unit: with -3, 250 mV are 0.25 V.
    int m_exponent;
};

// In the order of the enumerations.
constexpr std::array<UNIT_INFO<POWER_UNIT>, 4> POWER_UNITS = {{
    {POWER_UNIT::W, "W", 0},
    {POWER_UNIT::MW, "mW", -3},
    {POWER_UNIT::UW, "uW", -6},
    {POWER_UNIT::NW, "nW", -9},
}};
constexpr std::array<UNIT_INFO<VOLTAGE_UNIT>, 3> VOLTAGE_UNITS = {{
    {VOLTAGE_UNIT::V, "V", 0},
    {VOLTAGE_UNIT::MV, "mV", -3},
    {VOLTAGE_UNIT::UV, "uV", -6},
}};

template <class UNIT, std::size_t COUNT>
std::optional<UNIT> from_name(const std::array<UNIT_INFO<UNIT>, COUNT>& units,
                              std::string_view name) noexcept
{
    for (const UNIT_INFO<UNIT>& unit : units) {
        // The match is exact and heeds case: "mW" is found, "MW" and "mw" are not.
        if (name == unit.m_name) {
            return unit.m_unit;
        }
    }
    return std::nullopt;
}

template <class UNIT, std::size_t COUNT>
std::vector<std::string_view> names(const std::array<UNIT_INFO<UNIT>, COUNT>& units)
{
    std::vector<std::string_view> names;
    for (const UNIT_INFO<UNIT>& unit : units) {
        names.emplace_back(unit.m_name);
    }
    return names;
}

} // namespace

const char* unit_name(POWER_UNIT unit) noexcept
{
    // The enum value is the row number, so the rows must stay in the enum's order, one for each
    // value: UW is 2 and gives the third row, "uW".
    return POWER_UNITS[static_cast<std::size_t>(unit)].m_name;
}

const char* unit_name(VOLTAGE_UNIT unit) noexcept
{
    return VOLTAGE_UNITS[static_cast<std::size_t>(unit)].m_name;
}

int unit_exponent(POWER_UNIT unit) noexcept
{
    return POWER_UNITS[static_cast<std::size_t>(unit)].m_exponent;
}

int unit_exponent(VOLTAGE_UNIT unit) noexcept
{
    return VOLTAGE_UNITS[static_cast<std::size_t>(unit)].m_exponent;
}

std::optional<POWER_UNIT> power_unit_from_name(std::string_view name) noexcept
{
    return from_name(POWER_UNITS, name);
}

std::optional<VOLTAGE_UNIT> voltage_unit_from_name(std::string_view name) noexcept
{
    return from_name(VOLTAGE_UNITS, name);
}

std::vector<std::string_view> power_unit_names()
{
    return names(POWER_UNITS);
}

std::vector<std::string_view> voltage_unit_names()
{
    return names(VOLTAGE_UNITS);
}

} // namespace pe_kv_host
