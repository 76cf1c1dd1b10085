/*
 * Builds the text of a design error from its file, line, pointer and problem, and keeps the four
 * parts for the accessors. Both public constructors end in the private one, which has describe()
 * compose what().
 */
#include "reference_host/design/design_error.h"

#include <utility>

#include <fmt/format.h>

#include "reference_host/json/json_error.h"
#include "reference_host/text/readable_text.h"

namespace pe_kv_host {

namespace {

// The pointer as a message shows it: each of its names readable.
std::string readable_pointer(const std::string& pointer)
{
    if (pointer.empty()) {
        return "(document)";
    }
    std::string shown;
    // Starts past the leading slash. In "/blocks/2" the first name spans 1 to 7 and the next
    // starts at 8. The test is <= so that an empty last name, as in "/", still shows its slash.
    for (std::size_t start = 1; start <= pointer.size();) {
        const std::size_t end = std::min(pointer.find('/', start), pointer.size());
        shown += '/';
        shown += readable_text(std::string_view(pointer).substr(start, end - start));
        start = end + 1;
    }
    return shown;
}

std::string describe(const std::string& file, const std::optional<std::string>& pointer,
                     std::size_t line, const std::string& problem)
{
    std::string text = without_controls(file);
    if (line != 0) {
        text += fmt::format(":{}", line);
    }
    if (pointer) {
        text += ": " + readable_pointer(*pointer);
    }
    text += ": ";
    // The echoes in the problem are readable already; this makes sure.
    text += without_controls(problem);
    return text;
}

} // namespace

DESIGN_ERROR::DESIGN_ERROR(std::string file, const JSON_ERROR& error)
    : DESIGN_ERROR(std::move(file), error.pointer(), error.location().m_line, error.problem())
{}

DESIGN_ERROR::DESIGN_ERROR(std::string file, std::string problem)
    : DESIGN_ERROR(std::move(file), std::nullopt, 0, std::move(problem))
{}

// The base class is initialised first, so describe() reads the arguments before the members move
// them away.
DESIGN_ERROR::DESIGN_ERROR(std::string file, std::optional<std::string> pointer, std::size_t line,
                           std::string problem)
    : std::runtime_error(describe(file, pointer, line, problem)), m_file(std::move(file)),
      m_pointer(std::move(pointer)), m_line(line), m_problem(std::move(problem))
{}

} // namespace pe_kv_host
