/*
 * Reads an element object, in any of its places in a block, into a DESIGN_ELEMENT, driven by the
 * FIELDS table. read_element picks the rows allowed at the place, runs the reader of each field
 * present and returns the set of rows seen. complete_element then fills the rows left out from the
 * block's defaults or from the class, so it has to run after both the defaults and the element are
 * read. A row's number in FIELDS is its bit in these sets, which ties the steps together.
 */
#include "reference_host/design/element_reader.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "reference_host/design/exact_list.h"
#include "reference_host/json/json_fields.h"

namespace pe_kv_host {

namespace {

enum PLACES : unsigned
{
    TOP_LEVEL = 1U << 0,
    SUB_BLOCK = 1U << 1,
    DEFAULTS = 1U << 2,
    ANYWHERE = TOP_LEVEL | SUB_BLOCK | DEFAULTS,
};

// One field of an element object. The table of them is the whole format of
// an element: a new field is a row here, a member of DESIGN_ELEMENT with its
// default, and a line of DESIGN_ELEMENT::set_up.
struct ELEMENT_FIELD
{
    std::string_view m_name;
    // Where the field may stand (PLACES).
    unsigned m_places;
    void (*m_read)(JSON_VALUE value, DESIGN_ELEMENT& element);
    // How an element that leaves the field out takes the block's default;
    // null when the block's defaults cannot give it.
    void (*m_share)(const DESIGN_ELEMENT& defaults, DESIGN_ELEMENT& element) = nullptr;
    // The field's default where it depends on the block's class; null where
    // the member's initial value is the default.
    void (*m_default)(ELEMENT_CLASS element_class, DESIGN_ELEMENT& element) = nullptr;
};

// The member is chosen at compile time, so the table can hold plain function pointers. For a
// shared_ptr member only the pointer is copied, and the elements point at one value.
template <auto MEMBER>
void share(const DESIGN_ELEMENT& defaults, DESIGN_ELEMENT& element)
{
    element.*MEMBER = defaults.*MEMBER;
}

// A text that the block's elements share once the defaults give it.
template <auto MEMBER>
void read_shared_string(JSON_VALUE value, DESIGN_ELEMENT& element)
{
    // The string is const since many elements may come to point at it: a change through one would
    // show in all.
    element.*MEMBER = std::make_shared<const std::string>(value.string());
}

void read_port(JSON_VALUE value, DESIGN_PORT_MAP& map, std::vector<std::int32_t>& attributes)
{
    enum FIELD : std::size_t
    {
        KIND,
        ATTRIBUTES,
        FIELD_COUNT,
    };
    static constexpr std::array<NAMED_FIELD<FIELD>, FIELD_COUNT> NAMES = {
        {{KIND, "kind"}, {ATTRIBUTES, "attributes"}}};
    static_assert(in_field_order(NAMES), "a port's field names stand in their enum's order");
    static const JSON_FIELDS FIELDS("a port, an object", field_names(NAMES),
                                    {"kind", "attributes"});
    std::int32_t kind = 0;
    // The buffer is lent by the caller to reuse its memory and still holds the kinds of the port
    // read before.
    attributes.clear();
    value.fields(FIELDS, [&](std::size_t field, JSON_VALUE child) {
        if (field == KIND) {
            kind = child.int32();
            return;
        }
        child.elements("an array of attribute-node kinds",
                       [&](JSON_VALUE attribute) { attributes.push_back(attribute.int32()); });
    });
    // Added only once the whole object is read: the fields may come in either order, while the
    // cells need the kind and the count ahead of the attributes.
    map.add_port(kind, attributes);
}

DESIGN_PORT_MAP read_port_attr_map(JSON_VALUE value)
{
    enum FIELD : std::size_t
    {
        KIND,
        PORTS,
        FIELD_COUNT,
    };
    static constexpr std::array<NAMED_FIELD<FIELD>, FIELD_COUNT> NAMES = {
        {{KIND, "kind"}, {PORTS, "ports"}}};
    static_assert(in_field_order(NAMES), "a port map's field names stand in their enum's order");
    // Only "ports" is required; without "kind" the map's m_kind stays empty, which stands for the
    // element's own kind.
    static const JSON_FIELDS FIELDS("a port attribute map, an object", field_names(NAMES),
                                    {"ports"});
    // Built where its memory stays, then copied at its exact size: designs
    // hold millions of maps.
    thread_local DESIGN_PORT_MAP cells;
    thread_local std::vector<std::int32_t> attributes;
    // Cleared on entry, not on exit, so that what a failed read left behind on this thread cannot
    // reach the next map.
    cells.m_cells.clear();
    cells.m_port_count = 0;
    DESIGN_PORT_MAP map;
    value.fields(FIELDS, [&](std::size_t field, JSON_VALUE child) {
        if (field == KIND) {
            map.m_kind = child.int32();
            return;
        }
        child.elements("an array of ports",
                       [&](JSON_VALUE port) { read_port(port, cells, attributes); });
    });
    // Ports 5 with {7} and 6 with {8, 9} give the seven cells 5, 1, 7, 6, 2, 8, 9. The port count,
    // 2, is copied beside them, as the number of cells does not tell it.
    map.m_cells.assign(cells.m_cells.begin(), cells.m_cells.end());
    map.m_port_count = cells.m_port_count;
    return map;
}

// No field is required: one left out keeps the initial value of its member. Entries are read as
// texts and values as 32-bit floats, both added in the order met.
DESIGN_BASE_VEXO read_base_vexo(JSON_VALUE value)
{
    enum FIELD : std::size_t
    {
        RESULT,
        ENTRIES,
        VALUES,
        FIELD_COUNT,
    };
    static constexpr std::array<NAMED_FIELD<FIELD>, FIELD_COUNT> NAMES = {
        {{RESULT, "result"}, {ENTRIES, "entries"}, {VALUES, "values"}}};
    static_assert(in_field_order(NAMES),
                  "the base report export's field names stand in their enum's order");
    static const JSON_FIELDS FIELDS("the base report export, an object", field_names(NAMES));
    DESIGN_BASE_VEXO vexo;
    value.fields(FIELDS, [&](std::size_t field, JSON_VALUE child) {
        switch (field) {
        case RESULT:
            vexo.m_result = child.boolean();
            return;
        case ENTRIES:
            child.name_map("an object of report entries by key",
                           [&](std::string_view key, JSON_VALUE entry) {
                               vexo.m_entries.emplace_back(key, entry.string());
                           });
            return;
        case VALUES:
            child.name_map("an object of report values by key",
                           [&](std::string_view key, JSON_VALUE entry) {
                               vexo.m_values.emplace_back(key, entry.float32());
                           });
            return;
        }
    });
    return vexo;
}

// A row's index is its bit in ELEMENT_FIELDS_GIVEN, for defaults and elements alike. A field that
// the defaults may hold needs a share function to reach the elements; without one it is read there
// and not passed on, as "description" is.
const ELEMENT_FIELD FIELDS[] = {
    {"kind", SUB_BLOCK,
     [](JSON_VALUE value, DESIGN_ELEMENT& element) { element.m_kind = value.int32(); }},
    {"instance_path", TOP_LEVEL | SUB_BLOCK,
     [](JSON_VALUE value, DESIGN_ELEMENT& element) {
         element.rare_fields().m_instance_path = std::string(value.string());
     }},
    {"used", ANYWHERE,
     [](JSON_VALUE value, DESIGN_ELEMENT& element) { element.m_used = value.boolean(); },
     &share<&DESIGN_ELEMENT::m_used>},
    {"attributes", SUB_BLOCK, &read_attributes},
    {"kind_attributes", SUB_BLOCK, &read_kind_attributes},
    {"global_heat_source", ANYWHERE, &read_shared_string<&DESIGN_ELEMENT::m_global_heat_source>,
     &share<&DESIGN_ELEMENT::m_global_heat_source>},
    {"local_heat_source", ANYWHERE, &read_shared_string<&DESIGN_ELEMENT::m_local_heat_source>,
     &share<&DESIGN_ELEMENT::m_local_heat_source>},
    {"vid_bin", ANYWHERE,
     [](JSON_VALUE value, DESIGN_ELEMENT& element) { element.m_vid_bin = value.boolean(); },
     &share<&DESIGN_ELEMENT::m_vid_bin>},
    {"vid_max_voltage", ANYWHERE,
     [](JSON_VALUE value, DESIGN_ELEMENT& element) { element.m_vid_max_voltage = value.int32(); },
     &share<&DESIGN_ELEMENT::m_vid_max_voltage>},
    {"supplies", ANYWHERE,
     [](JSON_VALUE value, DESIGN_ELEMENT& element) {
         using SUPPLY = std::pair<std::int32_t, std::int32_t>;
         element.m_supplies = std::make_shared<const std::vector<SUPPLY>>(
             exact_list<SUPPLY>([&](std::vector<SUPPLY>& supplies) {
                 value.kind_map("an object of nominal voltages by rail kind",
                                [&](std::int32_t rail, JSON_VALUE voltage) {
                                    supplies.emplace_back(rail, voltage.int32());
                                });
             }));
     },
     &share<&DESIGN_ELEMENT::m_supplies>},
    {"port_names", TOP_LEVEL | SUB_BLOCK,
     [](JSON_VALUE value, DESIGN_ELEMENT& element) {
         element.rare_fields().m_port_names = exact_list<std::int32_t>([&](auto& names) {
             value.elements("an array of port kinds",
                            [&](JSON_VALUE name) { names.push_back(name.int32()); });
         });
     }},
    {"port_attr_map", TOP_LEVEL | SUB_BLOCK,
     [](JSON_VALUE value, DESIGN_ELEMENT& element) {
         element.m_port_attr_map = read_port_attr_map(value);
     }},
    {"power", ANYWHERE,
     [](JSON_VALUE value, DESIGN_ELEMENT& element) {
         element.m_power = exact_list<std::pair<std::int32_t, double>>([&](auto& powers) {
             value.kind_map("an object of dynamic power by rail kind",
                            [&](std::int32_t rail, JSON_VALUE power) {
                                powers.emplace_back(rail, power.number());
                            });
         });
     },
     &share<&DESIGN_ELEMENT::m_power>},
    {"base_vexo", ANYWHERE,
     [](JSON_VALUE value, DESIGN_ELEMENT& element) {
         element.m_base_vexo = std::make_shared<const DESIGN_BASE_VEXO>(read_base_vexo(value));
     },
     &share<&DESIGN_ELEMENT::m_base_vexo>},
    {"get_vexo_info", TOP_LEVEL | SUB_BLOCK,
     [](JSON_VALUE value, DESIGN_ELEMENT& element) { element.m_get_vexo_info = value.boolean(); },
     nullptr,
     [](ELEMENT_CLASS element_class, DESIGN_ELEMENT& element) {
         // Runs only when the field is left out, and needs m_kind to be set already. In class
         // PE_KV_VOSKA3 an element of kind 8332 gets true and one of another kind false.
         element.m_get_vexo_info =
             element.m_kind == element_class_info(element_class).m_report_kind;
     }},
    // A note for the reader of the design.
    {"description", ANYWHERE, [](JSON_VALUE value, DESIGN_ELEMENT&) { value.string(); }},
};

constexpr std::size_t FIELD_COUNT = std::size(FIELDS);
// Each row needs a bit of its own in the set that JSON_FIELDS::has tests.
static_assert(FIELD_COUNT <= JSON_FIELDS::MAX_FIELDS);

// The fields that an element object may have at one place, and the row of
// each in FIELDS.
struct PLACE_FIELDS
{
    JSON_FIELDS m_fields;
    std::vector<std::size_t> m_rows;
};

// Walks the table in order, so names and rows grow in step. For DEFAULTS the rows are 2, 5, 6, 7,
// 8, 9, 12, 13 and 15: "supplies" is field 5 there but row 9.
PLACE_FIELDS place_fields(unsigned place, std::string what,
                          std::initializer_list<std::string_view> required)
{
    std::vector<std::string_view> names;
    std::vector<std::size_t> rows;
    for (std::size_t row = 0; row < FIELD_COUNT; ++row) {
        if ((FIELDS[row].m_places & place) != 0) {
            names.push_back(FIELDS[row].m_name);
            rows.push_back(row);
        }
    }
    return PLACE_FIELDS{JSON_FIELDS(what + ", an object", std::move(names), required, what),
                        std::move(rows)};
}

const PLACE_FIELDS& fields_at(ELEMENT_PLACE place)
{
    // All three are built on the first call, whichever place it asks for, and then kept for later
    // calls on any thread.
    static const PLACE_FIELDS TOP_LEVEL_FIELDS =
        place_fields(TOP_LEVEL, "the top-level element", {});
    static const PLACE_FIELDS SUB_BLOCK_FIELDS =
        place_fields(SUB_BLOCK, "a sub-block element", {"kind"});
    static const PLACE_FIELDS DEFAULT_FIELDS = place_fields(DEFAULTS, "the block's defaults", {});
    switch (place) {
    case ELEMENT_PLACE::TOP_LEVEL:
        return TOP_LEVEL_FIELDS;
    case ELEMENT_PLACE::SUB_BLOCK:
        return SUB_BLOCK_FIELDS;
    case ELEMENT_PLACE::DEFAULTS:
        break;
    }
    return DEFAULT_FIELDS;
}

} // namespace

ELEMENT_FIELDS_GIVEN read_element(JSON_VALUE value, ELEMENT_PLACE place, DESIGN_ELEMENT& element)
{
    if (place == ELEMENT_PLACE::SUB_BLOCK) {
        element.m_location = value.place().location();
    }
    const PLACE_FIELDS& fields = fields_at(place);
    ELEMENT_FIELDS_GIVEN given = 0;
    value.fields(fields.m_fields, [&](std::size_t field, JSON_VALUE child) {
        // JSON_FIELDS numbers the fields of this place, not the table's rows. "supplies" is field
        // 6 in a top-level element and 5 in the defaults, yet row 9 for both, which lets
        // complete_element compare the sets.
        const std::size_t row = fields.m_rows[field];
        FIELDS[row].m_read(child, element);
        given |= ELEMENT_FIELDS_GIVEN(1) << row;
    });
    return given;
}

// What the element gives itself wins, then the block's defaults, then the class's default; with
// none of them the member keeps its value. `given` must come from reading this same element, as
// its bits keep the element's own values from being overwritten.
void complete_element(const DESIGN_ELEMENT& defaults, ELEMENT_FIELDS_GIVEN defaults_given,
                      ELEMENT_FIELDS_GIVEN given, ELEMENT_CLASS element_class,
                      DESIGN_ELEMENT& element)
{
    for (std::size_t row = 0; row < FIELD_COUNT; ++row) {
        const ELEMENT_FIELD& field = FIELDS[row];
        if (JSON_FIELDS::has(given, row)) {
            continue;
        }
        // The defaults' set is asked, not the value: a default of false for "used" must be passed
        // on just as true is.
        if (field.m_share != nullptr && JSON_FIELDS::has(defaults_given, row)) {
            field.m_share(defaults, element);
            // Noted so that took_from_defaults can tell an inherited value from one that the
            // element gave itself.
            element.m_from_defaults |= ELEMENT_FIELDS_GIVEN(1) << row;
        } else if (field.m_default != nullptr) {
            field.m_default(element_class, element);
        }
    }
}

// Finds the name's row and tests its bit. The answer is false for a name with no row, for a field
// that the element gave and for one whose value came from the class.
bool took_from_defaults(const DESIGN_ELEMENT& element, std::string_view name) noexcept
{
    for (std::size_t row = 0; row < FIELD_COUNT; ++row) {
        if (FIELDS[row].m_name == name) {
            return JSON_FIELDS::has(element.m_from_defaults, row);
        }
    }
    return false;
}

void read_attributes(JSON_VALUE value, DESIGN_ELEMENT& element)
{
    element.rare_fields().m_attributes =
        exact_list<std::pair<std::string, std::string>>([&](auto& attributes) {
            value.name_map("an object of attribute values by attribute name",
                           [&](std::string_view name, JSON_VALUE attribute) {
                               attributes.emplace_back(name, attribute.string());
                           });
        });
}

// Works as read_attributes does, but with numbers as keys. The two lists are kept apart, so an
// element may give both.
void read_kind_attributes(JSON_VALUE value, DESIGN_ELEMENT& element)
{
    element.rare_fields().m_kind_attributes =
        exact_list<std::pair<std::int32_t, std::string>>([&](auto& attributes) {
            value.kind_map("an object of attribute values by attribute kind",
                           [&](std::int32_t kind, JSON_VALUE attribute) {
                               attributes.emplace_back(kind, attribute.string());
                           });
        });
}

} // namespace pe_kv_host
