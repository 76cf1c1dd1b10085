/*
 * Turns the raw texts of two command line options into voltage overrides. The parser fills
 * WHAT_IF_ARGUMENTS and rejects a malformed text as it is read; what_if_overrides, called after
 * the parse, reads the same texts again into numbers. Both passes go through parse_voltage_text
 * and parse_supply, so what the check accepts the second pass can read.
 */
#include "reference_host/cli/what_if_cli_options.h"

#include <charconv>
#include <cstdint>

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include "reference_host/text/readable_text.h"

namespace pe_kv_host {

namespace {

constexpr const char* VOLTAGE_EXPECTED =
    "a positive voltage, in the design's voltage unit or with V, mV or uV after it (900, 900mV, "
    "0.9V)";

// The rail and the voltage of RAIL=V.
std::optional<std::pair<std::int32_t, VOLTAGE_TEXT>> parse_supply(const std::string& text)
{
    // The first '=' splits the text: "3=900mV" gives rail 3 and the voltage text "900mV", and any
    // later '=' falls to the voltage parser.
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos) {
        return std::nullopt;
    }
    std::int32_t rail = 0;
    const char* const end = text.data() + equals;
    const auto [stop, error] = std::from_chars(text.data(), end, rail);
    // from_chars skips no blanks and takes no plus sign, and `stop` must reach the '=', so "3x=1"
    // fails, as does a rail beyond 32 bits.
    if (equals == 0 || error != std::errc() || stop != end) {
        return std::nullopt;
    }
    std::optional<VOLTAGE_TEXT> voltage =
        parse_voltage_text(std::string_view(text).substr(equals + 1));
    if (!voltage) {
        return std::nullopt;
    }
    return std::pair(rail, std::move(*voltage));
}

} // namespace

// The options write into `arguments` by reference, so it must outlive the parse. A validator
// accepts with an empty string; other text is its error message.
void add_what_if_options(CLI::App& app, WHAT_IF_ARGUMENTS& arguments)
{
    app.add_option("--vid-max", arguments.m_vid_max,
                   "Run as if every VID-binned element's maximum VID voltage were V: in the "
                   "design's voltage unit, or with a unit (900mV, 0.9V)")
        ->type_name("V")
        ->check(CLI::Validator(
            [](const std::string& text) {
                return parse_voltage_text(text)
                           ? std::string()
                           : fmt::format("expected {}, found \"{}\"", VOLTAGE_EXPECTED,
                                         readable_text(text));
            },
            ""));
    // One value per occurrence keeps the option from swallowing the arguments after it, and
    // TakeAll gathers the repeats into the vector.
    app.add_option("--supply", arguments.m_supplies,
                   "RAIL=V: run as if every element supplied by rail RAIL had the nominal "
                   "voltage V on it, written as --vid-max's; may be repeated, a rail once")
        ->type_name("SUPPLY")
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->check(CLI::Validator(
            [](const std::string& text) {
                return parse_supply(text)
                           ? std::string()
                           : fmt::format("expected RAIL=V, a rail kind (an integer) and {}, "
                                         "found \"{}\"",
                                         VOLTAGE_EXPECTED, readable_text(text));
            },
            ""));
}

std::optional<VOLTAGE_OVERRIDES> what_if_overrides(const WHAT_IF_ARGUMENTS& arguments,
                                                   std::string& problem)
{
    VOLTAGE_OVERRIDES overrides;
    if (arguments.m_vid_max) {
        overrides.m_vid_max = parse_voltage_text(*arguments.m_vid_max);
    }
    for (const std::string& text : arguments.m_supplies) {
        // Dereferenced below without a test: `arguments` must hold texts that passed the option's
        // check.
        std::optional<std::pair<std::int32_t, VOLTAGE_TEXT>> supply = parse_supply(text);
        for (const auto& [rail, voltage] : overrides.m_supplies) {
            // Parsed numbers are compared, not texts, so 1 and 01 count as the same rail.
            if (rail == supply->first) {
                problem = fmt::format("--supply: rail {} is given twice ({}={} and {})", rail, rail,
                                      voltage.m_text, readable_text(text));
                return std::nullopt;
            }
        }
        overrides.m_supplies.push_back(std::move(*supply));
    }
    return overrides;
}

} // namespace pe_kv_host
