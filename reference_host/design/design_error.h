#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>

namespace pe_kv_host {

// Bad input in a design: where it is and what was expected there. The text
// of what() reads "FILE:LINE: POINTER: PROBLEM", leaving out the line when
// it is unknown and the pointer when the problem is with the file itself.
class DESIGN_ERROR : public std::runtime_error
{
public:
    // `pointer` is the JSON pointer of the offending value ("" for the
    // document itself); `line` counts from 1, 0 when unknown.
    DESIGN_ERROR(std::string file, std::optional<std::string> pointer, std::size_t line,
                 std::string problem);

    const std::string& file() const noexcept { return m_file; }
    const std::optional<std::string>& pointer() const noexcept { return m_pointer; }
    std::size_t line() const noexcept { return m_line; }
    const std::string& problem() const noexcept { return m_problem; }

private:
    std::string m_file;
    std::optional<std::string> m_pointer;
    std::size_t m_line;
    std::string m_problem;
};

} // namespace pe_kv_host
