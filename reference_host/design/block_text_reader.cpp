#include "reference_host/design/block_text_reader.h"

#include <new>
#include <stdexcept>

#include "reference_host/design/block_reader.h"
#include "reference_host/design/design_error.h"
#include "reference_host/json/json_error.h"
#include "reference_host/json/json_text.h"

namespace pe_kv_host {

namespace {

// A parser keeps the capacity of the largest text that it has read: a block
// larger than this has a parser of its own, gone with it, so that a thread's
// memory stays that of an ordinary block.
constexpr std::size_t KEPT_CAPACITY = std::size_t(1) << 20;

DESIGN_BLOCK read_with(simdjson::ondemand::parser& parser, const BLOCK_TEXT& text,
                       const std::string& blocks_key)
{
    simdjson::ondemand::document document;
    simdjson::ondemand::value value;
    simdjson::error_code error = parser.iterate(text.m_text).get(document);
    if (error == simdjson::SUCCESS) {
        error = document.get_value().get(value);
    }
    if (error == simdjson::MEMALLOC) {
        throw std::bad_alloc();
    }
    const char* const begin = text.m_text.data();
    const JSON_TEXT json(begin, begin, begin + text.m_text.size(), text.m_location);
    if (error != simdjson::SUCCESS) {
        // The file's reader has passed over these bytes as one whole object.
        throw std::logic_error("a block's text that the design's reader cut out is not a value");
    }
    const JSON_PATH root;
    const JSON_PATH blocks = root.key(blocks_key);
    const JSON_PATH path = blocks.index(text.m_index);
    return read_block(JSON_VALUE(value, path, json), text.m_index);
}

} // namespace

DESIGN_BLOCK BLOCK_TEXT_READER::read(const BLOCK_TEXT& text)
{
    try {
        if (text.m_text.size() > KEPT_CAPACITY) {
            simdjson::ondemand::parser parser;
            return read_with(parser, text, m_blocks_key);
        }
        return read_with(m_parser, text, m_blocks_key);
    } catch (const JSON_ERROR& error) {
        throw DESIGN_ERROR(m_file_name, error);
    }
}

} // namespace pe_kv_host
