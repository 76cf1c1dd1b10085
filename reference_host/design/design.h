// The design that the reference host runs: block instances with their
// elements, everything that an element reads, as the design file gives it
// after the block's defaults have been applied.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/grx_micro_tnodes_enum.h"
#include "host/pe_heat_source_type.h"
#include "host/pe_shared_string.h"
#include "reference_host/design/element_class.h"

namespace pe_kv_host {

// The port attribute map hung below an element's node at [8741, m_kind]:
// its ports, each with the kinds of the attribute nodes below it. A
// well-formed port has exactly one attribute node, whose kind names the
// clock-frequency attribute of the port.
struct DESIGN_PORT_MAP
{
    struct PORT
    {
        std::int32_t m_kind;
        const std::int32_t* m_attributes;
        std::size_t m_attribute_count;
    };

    std::int32_t m_kind = 0;
    std::size_t m_port_count = 0;
    // The ports one after the other, each as its kind, the number of its
    // attribute nodes and their kinds: one allocation for the whole map.
    std::vector<std::int32_t> m_cells;

    void add_port(std::int32_t kind, const std::vector<std::int32_t>& attributes);

    // Calls on_port(PORT) for each port, in order.
    template <class ON_PORT>
    void for_each_port(ON_PORT&& on_port) const
    {
        for (std::size_t at = 0; at < m_cells.size();) {
            const auto count = static_cast<std::size_t>(m_cells[at + 1]);
            on_port(PORT{m_cells[at], m_cells.data() + at + 2, count});
            at += 2 + count;
        }
    }
};

// What the engine's own part of the report export writes and returns.
struct DESIGN_BASE_VEXO
{
    bool m_result = true;
    std::vector<std::pair<std::string, std::string>> m_entries;
    std::vector<std::pair<std::string, float>> m_values;
};

// What few elements of a design give: held apart from the element.
struct DESIGN_ELEMENT_EXTRAS
{
    // Empty: the block's instance path.
    std::optional<std::string> m_instance_path;
    std::vector<std::pair<std::string, std::string>> m_attributes;
    std::vector<std::pair<std::int32_t, std::string>> m_kind_attributes;
    // Empty: the kinds of the map's ports, in order.
    std::optional<std::vector<std::int32_t>> m_port_names;
};

// One element: the block's top-level element or one of its sub-blocks. A
// design may hold millions, so what is shared or rare is held apart.
struct DESIGN_ELEMENT
{
    std::int32_t m_kind = 0;
    std::int32_t m_vid_max_voltage = 0;
    bool m_used = true;
    bool m_vid_bin = false;
    // Whether the engine collects report entries from the element: by default
    // only from the sub-block kind of its class that carries them.
    bool m_get_vexo_info = false;
    // Shared with the block's defaults where the element takes them.
    PE_SHARED_STRING<PE_GLOBAL_HEAT_SOURCE_TYPE> m_global_heat_source;
    PE_SHARED_STRING<PE_LOCAL_HEAT_SOURCE_TYPE> m_local_heat_source;
    // Nominal voltage per supply rail.
    std::vector<std::pair<std::int32_t, std::int32_t>> m_supplies;
    std::optional<DESIGN_PORT_MAP> m_port_attr_map;
    // The dynamic power per rail that the engine passes through the scaling,
    // in the order of the calls.
    std::vector<std::pair<std::int32_t, double>> m_power;
    // Null: the engine's part returns true and writes only its "pe_type".
    std::shared_ptr<const DESIGN_BASE_VEXO> m_base_vexo;
    std::unique_ptr<DESIGN_ELEMENT_EXTRAS> m_extras;

    // The extras, made when first asked for.
    DESIGN_ELEMENT_EXTRAS& extras();
    // The extras, or none at all.
    const DESIGN_ELEMENT_EXTRAS& extras() const;
    const DESIGN_BASE_VEXO& base_vexo() const;
    // The port names that the element gets, as the engine's kinds.
    std::vector<GRX_MICRO_TNODES_ENUM> port_names() const;
};

// One block instance. Its block attributes are the attributes of its
// top-level element, which its sub-block elements read through their parent.
struct DESIGN_BLOCK
{
    std::string m_instance;
    ELEMENT_CLASS m_class = ELEMENT_CLASS::VOSKA3;
    DESIGN_ELEMENT m_top_level;
    std::vector<DESIGN_ELEMENT> m_sub_blocks;

    const std::string& instance_path(const DESIGN_ELEMENT& element) const
    {
        const std::optional<std::string>& own = element.extras().m_instance_path;
        return own ? *own : m_instance;
    }
};

struct DESIGN
{
    std::vector<DESIGN_BLOCK> m_blocks;

    std::size_t element_count() const;
};

} // namespace pe_kv_host
