#include "reference_host/design/design_instances.h"

#include <fmt/format.h>

#include "reference_host/design/design_error.h"
#include "reference_host/json/json_error.h"
#include "reference_host/json/json_text.h"
#include "reference_host/json/readable_text.h"

namespace pe_kv_host {

void DESIGN_INSTANCES::add(const DESIGN_BLOCK& block, const BLOCK_TEXT& text)
{
    if (m_instances.insert(block.m_instance).second) {
        return;
    }
    const JSON_PATH root;
    const JSON_PATH blocks = root.key(m_blocks_key);
    const JSON_PATH path = blocks.index(text.m_index);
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
