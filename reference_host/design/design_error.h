#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>

namespace pe_kv_host {

class JSON_ERROR;

// Bad input in a design file: which file, where in it, and what is wrong.
// Every failure of reading a design comes here, and so does every text that
// it echoes from the file: what() reads "FILE:LINE: POINTER: PROBLEM", with
// the pointer's names cut to a readable length and every control character
// escaped, so that no file can flood or drive a terminal. It leaves out the
// line when it is unknown, and the pointer for malformed JSON and for a
// problem with the file itself.
class DESIGN_ERROR : public std::runtime_error
{
public:
    // The text of `file` is not a design as `error` says.
    DESIGN_ERROR(std::string file, const JSON_ERROR& error);
    // A problem with the file itself, as that it cannot be read.
    DESIGN_ERROR(std::string file, std::string problem);

    const std::string& file() const noexcept { return m_file; }
    // The JSON pointer of the offending value, exactly ("" for the document).
    const std::optional<std::string>& pointer() const noexcept { return m_pointer; }
    // Counts from 1; 0 when unknown.
    std::size_t line() const noexcept { return m_line; }
    const std::string& problem() const noexcept { return m_problem; }

private:
    DESIGN_ERROR(std::string file, std::optional<std::string> pointer, std::size_t line,
                 std::string problem);

    std::string m_file;
    std::optional<std::string> m_pointer;
    std::size_t m_line;
    std::string m_problem;
};

} // namespace pe_kv_host
