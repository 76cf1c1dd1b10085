#include "reference_host/design/design_error.h"

#include <utility>

#include <fmt/format.h>

namespace pe_kv_host {

namespace {

std::string describe(const std::string& file, const std::optional<std::string>& pointer,
                     std::size_t line, const std::string& problem)
{
    std::string text = file;
    if (line != 0) {
        text += fmt::format(":{}", line);
    }
    if (pointer) {
        text += pointer->empty() ? std::string(": (document)") : ": " + *pointer;
    }
    text += ": ";
    text += problem;
    return text;
}

} // namespace

DESIGN_ERROR::DESIGN_ERROR(std::string file, std::optional<std::string> pointer, std::size_t line,
                           std::string problem)
    : std::runtime_error(describe(file, pointer, line, problem)), m_file(std::move(file)),
      m_pointer(std::move(pointer)), m_line(line), m_problem(std::move(problem))
{}

} // namespace pe_kv_host
