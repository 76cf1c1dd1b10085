/*
 * Finds block instances whose path was met before. The block added later is the one reported, so
 * the calls must follow the design's order for the error to point at the repeat.
 */
#include "reference_host/design/design_instances.h"

#include <functional>

#include <fmt/format.h>

#include "reference_host/design/design_error.h"
#include "reference_host/json/json_error.h"
#include "reference_host/json/json_text.h"
#include "reference_host/text/readable_text.h"

namespace pe_kv_host {

bool DESIGN_INSTANCES::is_new(std::string_view path)
{
    // A path of 256 bytes is kept whole, one of 257 as a digest. The length alone picks the set,
    // so equal paths meet in the same one, and insertion tells whether the path was new.
    if (path.size() <= WHOLE_PATH_LIMIT) {
        return m_instances.emplace(path).second;
    }
    // The C++ library's own hash of bytes (std::hash's), with two seeds.
    constexpr std::size_t FIRST_SEED = 0xc70f6907UL;
    constexpr std::size_t SECOND_SEED = 0x9E3779B97F4A7C15ULL;
    const DIGEST digest{path.size(), std::_Hash_bytes(path.data(), path.size(), FIRST_SEED),
                        std::_Hash_bytes(path.data(), path.size(), SECOND_SEED)};
    return m_long_instances.insert(digest).second;
}

void DESIGN_INSTANCES::add(const DESIGN_BLOCK& block, const BLOCK_TEXT& text)
{
    if (is_new(block.m_instance)) {
        return;
    }
    const JSON_PATH root;
    const JSON_PATH blocks = root.key(m_blocks_key);
    const JSON_PATH path = blocks.index(text.m_index);
    // fail_at() supplies the JSON pointer and the place; the catch adds the file's name.
    try {
        fail_at(path.key("instance"), JSON_PLACE(text.m_location),
                fmt::format("duplicate instance \"{}\": each block instance must have a path of "
                            "its own",
                            readable_text(block.m_instance)));
    } catch (const JSON_ERROR& error) {
        throw DESIGN_ERROR(m_file_name, error);
    }
}

} // namespace pe_kv_host
