#pragma once

#include <string>

#include <simdjson.h>

#include "reference_host/design/block_text.h"
#include "reference_host/design/design_block.h"

namespace pe_kv_host {

// Reads blocks cut out of a design file, one at a time, with a parser of its
// own: one reader for each thread that reads blocks. Bad input throws
// DESIGN_ERROR naming the file.
class BLOCK_TEXT_READER
{
public:
    // `file_name` names the file in errors; `blocks_key` is the name of the
    // design's array of blocks as the file gives it, for the blocks' JSON
    // pointers. Both must outlive the reader.
    BLOCK_TEXT_READER(const std::string& file_name, const std::string& blocks_key)
        : m_file_name(file_name), m_blocks_key(blocks_key)
    {}
    BLOCK_TEXT_READER(const BLOCK_TEXT_READER&) = delete;
    BLOCK_TEXT_READER& operator=(const BLOCK_TEXT_READER&) = delete;

    DESIGN_BLOCK read(const BLOCK_TEXT& text);

private:
    const std::string& m_file_name;
    const std::string& m_blocks_key;
    simdjson::ondemand::parser m_parser;
};

} // namespace pe_kv_host
