#pragma once

#include <optional>
#include <stdexcept>
#include <string>

#include "reference_host/json/text_location.h"

namespace pe_kv_host {

// A JSON text is not what its reader expected: where, and what is wrong. The
// text of what() reads "LINE:COLUMN: POINTER: PROBLEM". Malformed JSON has
// no pointer, since the text around it is not a value, and its problem
// names its column itself.
class JSON_ERROR : public std::runtime_error
{
public:
    // `pointer`: the JSON pointer of the offending value ("" for the root).
    JSON_ERROR(std::optional<std::string> pointer, TEXT_LOCATION location, std::string problem);

    const std::optional<std::string>& pointer() const noexcept { return m_pointer; }
    TEXT_LOCATION location() const noexcept { return m_location; }
    const std::string& problem() const noexcept { return m_problem; }

private:
    std::optional<std::string> m_pointer;
    TEXT_LOCATION m_location;
    std::string m_problem;
};

} // namespace pe_kv_host
