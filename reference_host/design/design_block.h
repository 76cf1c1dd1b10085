#pragma once

#include <string>
#include <vector>

#include "reference_host/design/design_element.h"
#include "reference_host/design/element_class.h"

namespace pe_kv_host {

// One block instance. Its block attributes are the attributes of its
// top-level element, which its sub-block elements read through their parent.
struct DESIGN_BLOCK
{
    std::string m_instance;
    // The block's place in the design's "blocks", from 0.
    std::size_t m_index = 0;
    ELEMENT_CLASS m_class = ELEMENT_CLASS::VOSKA3;
    DESIGN_ELEMENT m_top_level;
    std::vector<DESIGN_ELEMENT> m_sub_blocks;

    const std::string& instance_path(const DESIGN_ELEMENT& element) const
    {
        const std::optional<std::string>& own = element.rare_fields().m_instance_path;
        return own ? *own : m_instance;
    }
    std::size_t element_count() const noexcept { return 1 + m_sub_blocks.size(); }
};

} // namespace pe_kv_host
