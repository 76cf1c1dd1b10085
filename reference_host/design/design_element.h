#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "reference_host/design/design_base_vexo.h"
#include "reference_host/design/design_port_map.h"
#include "reference_host/json/text_location.h"

namespace pe_kv_host {

// One element: the top-level element of a block or one of its sub-blocks,
// with what it reads from the engine. The members' initial values are the
// defaults of a field that the design leaves out; design/element_fields.cpp
// says which fields a block's defaults may give. A design may hold millions
// of elements, so what is shared is held once and what is rare is held
// outside the element.
struct DESIGN_ELEMENT
{
    // The fields that few elements give, held outside the element so that
    // the others do not pay for them.
    struct RARE_FIELDS
    {
        // None: the block's instance path.
        std::optional<std::string> m_instance_path;
        std::vector<std::pair<std::string, std::string>> m_attributes;
        std::vector<std::pair<std::int32_t, std::string>> m_kind_attributes;
        // None: the kinds of the map's ports, in order.
        std::optional<std::vector<std::int32_t>> m_port_names;
    };

    std::int32_t m_kind = 0;
    std::int32_t m_vid_max_voltage = 0;
    bool m_used = true;
    bool m_vid_bin = false;
    // Whether the engine collects report entries from the element: by
    // default only from the sub-block kind of its class that carries them.
    bool m_get_vexo_info = false;
    // The fields that the element took from its block's defaults, as
    // design/element_reader.h numbers them: in the room that the flags leave.
    std::uint32_t m_from_defaults = 0;
    // Where the element's object starts in the file (a top-level element's:
    // its block's), for a failure of the element to name.
    TEXT_LOCATION m_location;
    // Null: none. Shared with the block's defaults where the element takes
    // them, so that a million elements hold one text.
    std::shared_ptr<const std::string> m_global_heat_source;
    std::shared_ptr<const std::string> m_local_heat_source;
    // Nominal voltage per supply rail; null: none. Shared with the block's
    // defaults where the element takes them.
    std::shared_ptr<const std::vector<std::pair<std::int32_t, std::int32_t>>> m_supplies;
    // None: no map below the element.
    std::optional<DESIGN_PORT_MAP> m_port_attr_map;
    // The dynamic power per rail that the engine passes through the scaling,
    // in the order of the calls.
    std::vector<std::pair<std::int32_t, double>> m_power;
    // Null: the engine's part returns true and writes only its "pe_type".
    std::shared_ptr<const DESIGN_BASE_VEXO> m_base_vexo;
    std::unique_ptr<RARE_FIELDS> m_rare_fields;

    // The rare fields, made when first asked for.
    RARE_FIELDS& rare_fields();
    // The rare fields, or none at all.
    const RARE_FIELDS& rare_fields() const;
    const DESIGN_BASE_VEXO& base_vexo() const;
    // The kind of the node that the port attribute map hangs below.
    std::int32_t port_attr_map_kind() const noexcept
    {
        return m_port_attr_map ? m_port_attr_map->m_kind.value_or(m_kind) : m_kind;
    }
    // The kinds of the port names that the element gets.
    std::vector<std::int32_t> port_names() const;
};

} // namespace pe_kv_host
