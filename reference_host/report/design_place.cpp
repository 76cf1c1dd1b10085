/*
 * Puts an internal error's place and the inputs it read into words, one text per input, joined
 * into a single line.
 */
#include "reference_host/report/design_place.h"

#include <fmt/format.h>

#include "reference_host/text/readable_text.h"

namespace pe_kv_host {

std::string design_place_text(const INTERNAL_ERROR_RECORD& error)
{
    return fmt::format("line {}, column {}, {}", error.m_element_line, error.m_element_column,
                       error.m_element_pointer);
}

std::string design_input_text(const DESIGN_INPUT& input)
{
    switch (input.m_shape) {
    case DESIGN_INPUT::SHAPE::NOT_GIVEN:
        return fmt::format("{} (not given)", input.m_pointer);
    case DESIGN_INPUT::SHAPE::TEXT:
        return fmt::format("{} = \"{}\"", input.m_pointer, readable_text(input.m_value));
    // Written without quotes, which tells a literal 12 from the text "12".
    case DESIGN_INPUT::SHAPE::LITERAL:
        return fmt::format("{} = {}", input.m_pointer, input.m_value);
    // Gives the length alone, not the contents: one entry reads "(1 element)", none "(0
    // elements)".
    case DESIGN_INPUT::SHAPE::ARRAY:
        return fmt::format("{} ({} element{})", input.m_pointer, input.m_length,
                           input.m_length == 1 ? "" : "s");
    }
    return input.m_pointer;
}

std::string design_inputs_text(const std::vector<DESIGN_INPUT>& inputs)
{
    std::string text;
    for (const DESIGN_INPUT& input : inputs) {
        // Goes before an input once there is text, so two inputs have one separator and a single
        // one has none.
        text += text.empty() ? "" : "; ";
        text += design_input_text(input);
    }
    return text;
}

} // namespace pe_kv_host
