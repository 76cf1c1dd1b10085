#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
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
    // A long path by its length and two independent 64-bit hashes: two
    // distinct paths share one with a chance of about n^2 / 2^129 in n
    // paths, while a path of megabytes no longer stays whole in memory for
    // the whole run.
    struct DIGEST
    {
        std::size_t m_length;
        std::uint64_t m_first;
        std::uint64_t m_second;

        bool operator==(const DIGEST& other) const noexcept
        {
            return m_length == other.m_length && m_first == other.m_first &&
                   m_second == other.m_second;
        }
    };
    struct DIGEST_HASH
    {
        std::size_t operator()(const DIGEST& digest) const noexcept
        {
            return static_cast<std::size_t>(digest.m_first);
        }
    };
    // Paths up to this many bytes are kept whole, and told apart exactly.
    static constexpr std::size_t WHOLE_PATH_LIMIT = 256;

    bool is_new(std::string_view path);

    const std::string& m_file_name;
    const std::string& m_blocks_key;
    std::unordered_set<std::string> m_instances;
    std::unordered_set<DIGEST, DIGEST_HASH> m_long_instances;
};

} // namespace pe_kv_host
