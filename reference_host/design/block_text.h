#pragma once

#include <cstddef>

#include <simdjson.h>

#include "reference_host/json/text_location.h"

namespace pe_kv_host {

// One block of the design's array of blocks, cut out of the file unread: its
// bytes, padded for the parser, with where they stand in the file and which
// block it is, so that it reads, on any thread, with the very errors that a
// read in place would give.
struct BLOCK_TEXT
{
    simdjson::padded_string m_text;
    TEXT_LOCATION m_location;
    std::size_t m_index = 0;
};

} // namespace pe_kv_host
