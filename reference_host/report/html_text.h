#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "reference_host/report/shown_text.h"

namespace pe_kv_host {

// `text` as shown_text shows it, escaped for HTML text and attribute values
// alike (&, <, >, " and ').
std::string html_text(std::string_view text, std::size_t limit = SHOWN_TEXT_LIMIT,
                      CUT cut = CUT::END);

} // namespace pe_kv_host
