// The design that the reference host runs: block instances with their
// elements, everything that an element reads, as the design file gives it
// after the block's defaults have been applied.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "reference_host/design/design_block.h"
#include "reference_host/design/design_units.h"

namespace pe_kv_host {

struct DESIGN
{
    std::vector<DESIGN_BLOCK> m_blocks;
    // The document's own: its note for the reader, and the units of its
    // numbers.
    std::optional<std::string> m_description;
    DESIGN_UNITS m_units;
    RAIL_NAMES m_rail_names;

    std::size_t element_count() const noexcept;
};

} // namespace pe_kv_host
