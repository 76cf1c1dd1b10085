#pragma once

#include <simdjson.h>

#include "reference_host/json/json_text.h"
#include "reference_host/json/json_window.h"

namespace pe_kv_host {

// What the first pass over a window found: the last place before which all
// is whole, and where and why it stopped before the end of the root, if it
// did.
struct JSON_WINDOW_SCAN
{
    JSON_BOUNDARY m_boundary;
    const char* m_stop = nullptr;
    JSON_EXPECTED m_expected = JSON_EXPECTED::VALUE;
};

// The first pass over `document`, the text of a window that starts as
// `resume` says: its members and elements walked, none read. A member or an
// element is whole once the parser has passed over it to the next one, or
// to the bracket that closes it.
JSON_WINDOW_SCAN scan_window(simdjson::ondemand::document& document, const JSON_TEXT& text,
                             JSON_RESUME resume);

} // namespace pe_kv_host
