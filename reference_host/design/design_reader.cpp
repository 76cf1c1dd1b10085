#include "reference_host/design/design_reader.h"

#include <cerrno>
#include <system_error>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "reference_host/design/design_error.h"
#include "reference_host/design/element_reader.h"
#include "reference_host/design/exact_list.h"
#include "reference_host/json/json_error.h"
#include "reference_host/json/nearest_name.h"
#include "reference_host/json/readable_text.h"

namespace pe_kv_host {

namespace {

int read_format_version(JSON_VALUE value)
{
    const std::int32_t version = value.int32();
    if (version < OLDEST_DESIGN_FORMAT_VERSION || version > DESIGN_FORMAT_VERSION) {
        value.fail(fmt::format("unsupported format version {}: expected {} to {}", version,
                               OLDEST_DESIGN_FORMAT_VERSION, DESIGN_FORMAT_VERSION));
    }
    return version;
}

template <class UNIT>
UNIT read_unit(JSON_VALUE value, std::optional<UNIT> (*from_name)(std::string_view) noexcept,
               const std::vector<std::string_view>& names, const char* what)
{
    const std::string_view name = value.string();
    const std::optional<UNIT> unit = from_name(name);
    if (!unit) {
        value.fail(fmt::format("unknown {} unit \"{}\"{}", what, readable_text(name),
                               unknown_name_choices(name, names)));
    }
    return *unit;
}

DESIGN_UNITS read_units(JSON_VALUE value)
{
    static const JSON_FIELDS FIELDS("the units, an object", {"power", "voltage", "description"});
    enum
    {
        POWER,
        VOLTAGE,
        DESCRIPTION,
    };
    DESIGN_UNITS units;
    value.fields(FIELDS, [&](std::size_t field, JSON_VALUE child) {
        switch (field) {
        case POWER:
            units.m_power = read_unit(child, &power_unit_from_name, power_unit_names(), "power");
            return;
        case VOLTAGE:
            units.m_voltage =
                read_unit(child, &voltage_unit_from_name, voltage_unit_names(), "voltage");
            return;
        case DESCRIPTION:
            child.string();
            return;
        }
    });
    return units;
}

ELEMENT_CLASS read_class(JSON_VALUE value)
{
    const std::string_view name = value.string();
    const std::optional<ELEMENT_CLASS> element_class = element_class_from_name(name);
    if (!element_class) {
        value.fail(fmt::format("unknown element class \"{}\"{}", readable_text(name),
                               unknown_name_choices(name, element_class_names())));
    }
    return *element_class;
}

DESIGN_BLOCK read_block(JSON_VALUE value, std::size_t index)
{
    static const JSON_FIELDS FIELDS("a block, an object",
                                    {"instance", "top_level_kind", "class", "attributes",
                                     "kind_attributes", "defaults", "top_level", "sub_blocks",
                                     "description"},
                                    {"instance", "top_level_kind"});
    enum
    {
        INSTANCE,
        TOP_LEVEL_KIND,
        CLASS,
        ATTRIBUTES,
        KIND_ATTRIBUTES,
        DEFAULTS,
        TOP_LEVEL,
        SUB_BLOCKS,
        DESCRIPTION,
    };
    DESIGN_BLOCK block;
    block.m_index = index;
    block.m_top_level.m_location = value.place().location();
    std::optional<ELEMENT_CLASS> named_class;
    // Where the kind is, for a failure once the block is read: a value's
    // path lives no longer than the walk that hands it over.
    std::optional<JSON_PLACE> top_level_kind;
    DESIGN_ELEMENT defaults;
    ELEMENT_FIELDS_GIVEN defaults_given = 0;
    ELEMENT_FIELDS_GIVEN top_level_given = 0;
    std::vector<ELEMENT_FIELDS_GIVEN> sub_blocks_given;
    value.fields(FIELDS, [&](std::size_t field, JSON_VALUE child) {
        switch (field) {
        case INSTANCE:
            block.m_instance = child.string();
            return;
        case TOP_LEVEL_KIND:
            top_level_kind = child.place();
            block.m_top_level.m_kind = child.int32();
            return;
        case CLASS:
            named_class = read_class(child);
            return;
        // The block attributes are the top-level element's own.
        case ATTRIBUTES:
            read_attributes(child, block.m_top_level);
            return;
        case KIND_ATTRIBUTES:
            read_kind_attributes(child, block.m_top_level);
            return;
        case DEFAULTS:
            defaults_given = read_element(child, ELEMENT_PLACE::DEFAULTS, defaults);
            return;
        case TOP_LEVEL:
            top_level_given = read_element(child, ELEMENT_PLACE::TOP_LEVEL, block.m_top_level);
            return;
        case SUB_BLOCKS:
            block.m_sub_blocks = exact_list<DESIGN_ELEMENT>([&](auto& sub_blocks) {
                child.elements("an array of sub-block elements", [&](JSON_VALUE element) {
                    sub_blocks_given.push_back(
                        read_element(element, ELEMENT_PLACE::SUB_BLOCK, sub_blocks.emplace_back()));
                });
            });
            return;
        case DESCRIPTION:
            child.string();
            return;
        }
    });
    const std::optional<ELEMENT_CLASS> element_class =
        named_class ? named_class : element_class_for_top_level_kind(block.m_top_level.m_kind);
    if (!element_class) {
        fail_at(value.path().key("top_level_kind"), *top_level_kind,
                fmt::format("no element class models top-level kind {}; name one in \"class\"",
                            block.m_top_level.m_kind));
    }
    block.m_class = *element_class;
    complete_element(defaults, defaults_given, top_level_given, block.m_class, block.m_top_level);
    for (std::size_t index = 0; index < block.m_sub_blocks.size(); ++index) {
        complete_element(defaults, defaults_given, sub_blocks_given[index], block.m_class,
                         block.m_sub_blocks[index]);
    }
    return block;
}

const JSON_FIELDS DOCUMENT_FIELDS("the design, an object",
                                  {"format_version", "blocks", "description", "units"},
                                  {"format_version", "blocks"});
enum
{
    FORMAT_VERSION,
    BLOCKS,
    DESCRIPTION,
    UNITS,
};

// The first version whose documents may give the units.
constexpr int UNITS_FORMAT_VERSION = 2;

} // namespace

DESIGN_READER::DESIGN_READER(JSON_INPUT& input, std::string file_name, std::size_t window)
    : m_input(input), m_window(window), m_file_name(std::move(file_name))
{
    m_stream.emplace(input, DOCUMENT_FIELDS.expected(), window);
}

std::optional<DESIGN_BLOCK> DESIGN_READER::next_block()
{
    try {
        return read_next_block();
    } catch (const JSON_ERROR& error) {
        throw DESIGN_ERROR(m_file_name, error);
    }
}

bool DESIGN_READER::head_known() const noexcept
{
    return m_format_version &&
           (*m_format_version < UNITS_FORMAT_VERSION || m_units_given || m_head_read_apart);
}

std::optional<DESIGN_BLOCK> DESIGN_READER::read_next_block()
{
    // The document: its members in any order, the blocks one at a time.
    while (true) {
        if (!m_holding && !m_held.empty()) {
            DESIGN_BLOCK block = std::move(m_held.front());
            m_held.pop_front();
            return block;
        }
        if (m_in_blocks) {
            if (std::optional<JSON_VALUE> value = m_stream->next_element()) {
                DESIGN_BLOCK block = add_block(*value);
                if (!m_holding) {
                    return block;
                }
                hold(std::move(block), value->place());
                continue;
            }
            m_in_blocks = false;
            continue;
        }
        std::optional<JSON_MEMBER> member = m_stream->next_member();
        if (!member) {
            DOCUMENT_FIELDS.require(m_given, m_stream->root_path(),
                                    JSON_PLACE(m_stream->root_location()));
            m_holding = false;
            if (!m_held.empty()) {
                continue;
            }
            return std::nullopt;
        }
        JSON_VALUE& value = member->m_value;
        const std::size_t field = DOCUMENT_FIELDS.claim(member->m_key.m_name, m_given, value.path(),
                                                        member->m_key.m_place);
        // Units after blocks that went out with the units by default.
        if (field == UNITS && !m_instances.empty() && !m_holding && !m_head_read_apart) {
            fail_at(value.path(), member->m_key.m_place,
                    "\"units\" must come before \"blocks\" in a design read from a pipe, "
                    "whose blocks are not held for them once its version is known");
        }
        if (read_head_member(field, *member)) {
            // The version, and the units that it allows, say how to read and
            // report the blocks: when they come later, a file is read for
            // them first, and a pipe's blocks wait for them.
            if (!head_known()) {
                if (!m_head_read_apart && m_input.rewind()) {
                    read_head_apart();
                    continue;
                }
                m_holding = !m_format_version;
            }
            m_in_blocks = true;
        }
    }
}

bool DESIGN_READER::read_head_member(std::size_t field, JSON_MEMBER& member)
{
    JSON_VALUE& value = member.m_value;
    switch (field) {
    case FORMAT_VERSION:
        m_format_version = read_format_version(value);
        check_units_version(value.path());
        return false;
    case BLOCKS:
        if (!member.m_is_array) {
            value.fail_expected("an array of blocks");
        }
        return true;
    case DESCRIPTION:
        m_description = std::string(value.string());
        return false;
    case UNITS:
        m_units = read_units(value);
        m_units_given = true;
        m_units_location = member.m_key.m_place.location();
        check_units_version(value.path());
        return false;
    }
    return false;
}

void DESIGN_READER::check_units_version(const JSON_PATH& at) const
{
    if (m_units_given && m_format_version && *m_format_version < UNITS_FORMAT_VERSION) {
        // Named where the units are, whichever came first.
        const JSON_PATH root;
        fail_at(at.pointer() == "/units" ? at : root.key("units"), JSON_PLACE(m_units_location),
                fmt::format("\"units\" needs format version {}; the file gives {}",
                            UNITS_FORMAT_VERSION, *m_format_version));
    }
}

void DESIGN_READER::read_head_apart()
{
    // A pass over the whole file that skips the blocks: a failing member
    // fails here, where it stands, as it would further on.
    m_stream.reset();
    {
        JSON_OBJECT_STREAM head(m_input, DOCUMENT_FIELDS.expected(), m_window);
        JSON_FIELDS::SET given = 0;
        while (std::optional<JSON_MEMBER> member = head.next_member()) {
            const std::size_t field = DOCUMENT_FIELDS.claim(
                member->m_key.m_name, given, member->m_value.path(), member->m_key.m_place);
            if (read_head_member(field, *member)) {
                while (head.next_element()) {
                }
            }
        }
        DOCUMENT_FIELDS.require(given, head.root_path(), JSON_PLACE(head.root_location()));
    }
    m_head_read_apart = true;
    if (!m_input.rewind()) {
        throw std::system_error(EIO, std::generic_category(), "cannot read the design again");
    }
    m_stream.emplace(m_input, DOCUMENT_FIELDS.expected(), m_window);
    m_given = 0;
}

void DESIGN_READER::hold(DESIGN_BLOCK block, const JSON_PLACE& place)
{
    m_held_elements += block.element_count();
    if (m_held_elements > HELD_ELEMENTS) {
        fail_at(m_stream->root_path(), place,
                fmt::format("\"format_version\" is not given before the first {} elements of a "
                            "design read from a pipe, which are all that are held for it: give "
                            "it (and \"units\") before \"blocks\", or read the design from a file",
                            HELD_ELEMENTS));
    }
    m_held.push_back(std::move(block));
}

DESIGN_BLOCK DESIGN_READER::add_block(JSON_VALUE value)
{
    DESIGN_BLOCK block = read_block(value, m_instances.size());
    if (!m_instances.insert(block.m_instance).second) {
        fail_at(value.path().key("instance"), value.place(),
                fmt::format("duplicate instance \"{}\": each block instance must have a path of "
                            "its own",
                            readable_text(block.m_instance)));
    }
    return block;
}

} // namespace pe_kv_host
