/*
 * Prepares text and numbers to be placed in HTML.
 */
#include "reference_host/text/html_text.h"

#include <cmath>

#include <fmt/format.h>

namespace pe_kv_host {

std::string html_text(std::string_view text, std::size_t limit, CUT cut)
{
    // Cutting comes before escaping, so the limit applies to the text and not to its entities, and
    // no entity is cut in half.
    const std::string shown = shown_text(text, limit, cut);
    std::string escaped;
    escaped.reserve(shown.size());
    for (const char c : shown) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        case '\'':
            escaped += "&#39;";
            break;
        default:
            escaped += c;
            break;
        }
    }
    return escaped;
}

std::string exact_number(double value)
{
    // Infinity and NaN give an empty string; 0.1 gives 0.1 and not a longer expansion.
    return std::isfinite(value) ? fmt::format("{}", value) : std::string();
}

} // namespace pe_kv_host
