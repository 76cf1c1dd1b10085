// The design that the reference host runs: block instances with their
// elements, everything that an element reads, as the design file gives it
// after the block's defaults have been applied.
#pragma once

#include <cstddef>
#include <vector>

#include "reference_host/design/design_block.h"

namespace pe_kv_host {

struct DESIGN
{
    std::vector<DESIGN_BLOCK> m_blocks;

    std::size_t element_count() const noexcept;
};

} // namespace pe_kv_host
