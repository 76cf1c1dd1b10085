#pragma once

#include <string>
#include <unordered_set>

#include "reference_host/design/block_text.h"
#include "reference_host/design/design_block.h"

namespace pe_kv_host {

// The block instances of a design read so far, in the design's order: each
// must have a path of its own.
class DESIGN_INSTANCES
{
public:
    // `file_name` and `blocks_key` as BLOCK_TEXT_READER's; both must outlive
    // the set.
    DESIGN_INSTANCES(const std::string& file_name, const std::string& blocks_key)
        : m_file_name(file_name), m_blocks_key(blocks_key)
    {}

    // Takes `block`, read from `text`; a path met before throws DESIGN_ERROR.
    void add(const DESIGN_BLOCK& block, const BLOCK_TEXT& text);

private:
    const std::string& m_file_name;
    const std::string& m_blocks_key;
    std::unordered_set<std::string> m_instances;
};

} // namespace pe_kv_host
