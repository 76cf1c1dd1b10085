/*
 * Turns the voltages that a user typed into whole numbers of the design's unit and writes them
 * over the values in its blocks. Text goes through parse_voltage_text() first; the constructor
 * then converts each result, so a voltage that does not fit throws before a block is touched.
 * apply() takes one block at a time and gathers the overridden rails that it meets.
 * check_rails_used() reads that set, so its answer counts only after the last block.
 */
#include "reference_host/design/voltage_what_if.h"

#include <cctype>
#include <cmath>
#include <limits>

#include <fmt/format.h>

namespace pe_kv_host {

namespace {

std::int32_t in_design_unit(const VOLTAGE_TEXT& voltage, VOLTAGE_UNIT design_unit,
                            const std::string& option)
{
    const VOLTAGE_UNIT unit = voltage.m_unit.value_or(design_unit);
    // The difference of the exponents scales the number: 0.9 V in a millivolt design gives 0.9 *
    // 10^3 = 900. Text without a unit takes the design's, so its factor is 10^0 = 1.
    const double value =
        voltage.m_value * std::pow(10.0, unit_exponent(unit) - unit_exponent(design_unit));
    // 0.8505 V in a millivolt design gives 850.5, half a unit from a whole number, and throws; at
    // 900 the tolerance is 9e-7.
    const double whole = std::round(value);
    // A voltage written in another unit lands on a whole number only up to
    // the rounding of its decimal digits.
    if (std::fabs(value - whole) > 1e-9 * std::fabs(value) || whole < 1.0 ||
        whole > std::numeric_limits<std::int32_t>::max()) {
        throw WHAT_IF_ERROR(fmt::format(
            "{}: {} {} is not a voltage that the design can give: a whole number of {} from 1 "
            "to {}",
            option, fmt::format("{:.12g}", value), unit_name(design_unit), unit_name(design_unit),
            std::numeric_limits<std::int32_t>::max()));
    }
    return static_cast<std::int32_t>(whole);
}

} // namespace

std::optional<VOLTAGE_TEXT> parse_voltage_text(std::string_view text)
{
    VOLTAGE_TEXT voltage;
    voltage.m_text = std::string(text);
    std::size_t number_end = 0;
    // The scan collects characters that a number may hold, in whatever order, and leaves the
    // grammar to stod. "1-2" is collected whole, but stod uses just its first character, so the
    // comparison with `used` turns it down.
    while (number_end < text.size() &&
           (std::isdigit(static_cast<unsigned char>(text[number_end])) != 0 ||
            text[number_end] == '.' || text[number_end] == 'e' || text[number_end] == 'E' ||
            text[number_end] == '+' || text[number_end] == '-')) {
        ++number_end;
    }
    // "1e" and the like are a number cut short, never a unit.
    while (number_end > 0 && (text[number_end - 1] == 'e' || text[number_end - 1] == 'E')) {
        --number_end;
    }
    const std::string number(text.substr(0, number_end));
    std::size_t used = 0;
    // stod throws for an empty number, as "mV" leaves, and for one out of range; both mean that
    // the text is no voltage.
    try {
        voltage.m_value = std::stod(number, &used);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (number.empty() || used != number.size() || !std::isfinite(voltage.m_value) ||
        voltage.m_value <= 0.0) {
        return std::nullopt;
    }
    const std::string_view unit = text.substr(number_end);
    if (!unit.empty()) {
        voltage.m_unit = voltage_unit_from_name(unit);
        if (!voltage.m_unit) {
            return std::nullopt;
        }
    }
    return voltage;
}

VOLTAGE_WHAT_IF::VOLTAGE_WHAT_IF(const VOLTAGE_OVERRIDES& overrides, VOLTAGE_UNIT design_unit)
    : m_unit(design_unit)
{
    if (overrides.m_vid_max) {
        m_what_if.m_vid_max = in_design_unit(*overrides.m_vid_max, design_unit,
                                             "--vid-max " + overrides.m_vid_max->m_text);
    }
    for (const auto& [rail, voltage] : overrides.m_supplies) {
        m_what_if.m_supplies.emplace_back(
            rail, in_design_unit(voltage, design_unit,
                                 fmt::format("--supply {}={}", rail, voltage.m_text)));
    }
}

void VOLTAGE_WHAT_IF::apply(DESIGN_BLOCK& block)
{
    // Rewritten lists last for one block, while m_rails_used keeps growing from block to block.
    m_rewritten.clear();
    apply(block.m_top_level);
    for (DESIGN_ELEMENT& element : block.m_sub_blocks) {
        apply(element);
    }
}

void VOLTAGE_WHAT_IF::apply(DESIGN_ELEMENT& element)
{
    if (m_what_if.m_vid_max && element.m_vid_bin) {
        element.m_vid_max_voltage = *m_what_if.m_vid_max;
    }
    if (m_what_if.m_supplies.empty() || !element.m_supplies) {
        return;
    }
    // The first element with a given list fills this entry; later ones with the same pointer find
    // `rewritten` set and take the same new list, so they go on sharing.
    auto& [replaced, rewritten] = m_rewritten[element.m_supplies.get()];
    if (!rewritten) {
        replaced = element.m_supplies;
        SUPPLIES supplies = *element.m_supplies;
        for (auto& [rail, voltage] : supplies) {
            // The loop runs to its end, so for a rail given twice the last voltage wins.
            for (const auto& [override_rail, override_voltage] : m_what_if.m_supplies) {
                if (rail == override_rail) {
                    voltage = override_voltage;
                    m_rails_used.insert(rail);
                }
            }
        }
        rewritten = std::make_shared<const SUPPLIES>(std::move(supplies));
    }
    element.m_supplies = rewritten;
}

void VOLTAGE_WHAT_IF::check_rails_used() const
{
    for (const auto& [rail, voltage] : m_what_if.m_supplies) {
        if (m_rails_used.count(rail) == 0) {
            throw WHAT_IF_ERROR(
                fmt::format("--supply {}={} {}: no element of the design is supplied by rail {}",
                            rail, voltage, unit_name(m_unit), rail));
        }
    }
}

} // namespace pe_kv_host
