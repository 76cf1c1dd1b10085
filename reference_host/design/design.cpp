/*
 * Sums the blocks' own counts: a block with three sub-blocks adds 4.
 */
#include "reference_host/design/design.h"

namespace pe_kv_host {

std::size_t DESIGN::element_count() const noexcept
{
    std::size_t count = 0;
    for (const DESIGN_BLOCK& block : m_blocks) {
        count += block.element_count();
    }
    return count;
}

} // namespace pe_kv_host
