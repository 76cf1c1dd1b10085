#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "reference_host/text/shown_text.h"

namespace pe_kv_host {

// `text` as shown_text shows it, escaped for HTML text and attribute values
// alike (&, <, >, " and ').
std::string html_text(std::string_view text, std::size_t limit = SHOWN_TEXT_LIMIT,
                      CUT cut = CUT::END);

// A number exactly, in the shortest form that reads back to the same double,
// for a data attribute that a program or the page's script reads; empty for
// one that is not finite.
std::string exact_number(double value);

} // namespace pe_kv_host
