/*
 * Builds CLI11 validators, each a closure that takes the option's text and returns an empty string
 * to accept it or a message to refuse it. Only the integer check assigns a new value to that text.
 */
#include "reference_host/cli/option_checks.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include <fmt/format.h>

#include "reference_host/report/instance_selection.h"
#include "reference_host/text/nearest_name.h"
#include "reference_host/text/readable_text.h"

namespace pe_kv_host {

CLI::Validator integer_from_to(int min, int max)
{
    return CLI::Validator(
        [min, max](std::string& value) {
            int number = 0;
            const char* const end = value.data() + value.size();
            const auto [stop, error] = std::from_chars(value.data(), end, number);
            // from_chars skips no blanks and takes no plus sign, and it reports a number too large
            // for int as an error; comparing `stop` with `end` refuses trailing text, as in "12x".
            if (value.empty() || error != std::errc() || stop != end || number < min ||
                number > max) {
                return fmt::format("expected an integer from {} to {}, found \"{}\"", min, max,
                                   readable_text(value));
            }
            // "007" goes on as "7", and "-0" as "0".
            value = std::to_string(number);
            return std::string();
        },
        "");
}

CLI::Validator shell_pattern()
{
    return CLI::Validator(
        [](std::string& value) {
            const std::string fault = INSTANCE_SELECTION::fault(value);
            // An empty fault doubles as the validator's own sign of success.
            return fault.empty() ? fault
                                 : fmt::format("not a valid pattern, \"{}\": {}",
                                               readable_text(value), fault);
        },
        "");
}

CLI::Validator one_of(std::vector<std::string> names, std::string what)
{
    // The closure owns both arguments, since it runs after this function has returned.
    return CLI::Validator(
        [names = std::move(names), what = std::move(what)](std::string& value) {
            // The match is exact, case included.
            if (std::find(names.begin(), names.end(), value) != names.end()) {
                return std::string();
            }
            return fmt::format("unknown {} \"{}\"{}", what, readable_text(value),
                               unknown_name_choices(value, {names.begin(), names.end()}));
        },
        "");
}

} // namespace pe_kv_host
