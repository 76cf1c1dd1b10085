/*
 * Composes the text of what() from the same parts that the error then keeps for its accessors.
 */
#include "reference_host/json/json_error.h"

#include <utility>

#include <fmt/format.h>

namespace pe_kv_host {

namespace {

std::string describe(const std::optional<std::string>& pointer, TEXT_LOCATION location,
                     const std::string& problem)
{
    if (!pointer) {
        return fmt::format("{}: {}", location.m_line, problem);
    }
    return fmt::format("{}:{}: {}: {}", location.m_line, location.m_column,
                       pointer->empty() ? "(document)" : *pointer, problem);
}

} // namespace

// The base is initialized first, so describe() reads the strings before they are moved into the
// members.
JSON_ERROR::JSON_ERROR(std::optional<std::string> pointer, TEXT_LOCATION location,
                       std::string problem)
    : std::runtime_error(describe(pointer, location, problem)), m_pointer(std::move(pointer)),
      m_location(location), m_problem(std::move(problem))
{}

} // namespace pe_kv_host
