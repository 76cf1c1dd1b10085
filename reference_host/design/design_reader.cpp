#include "reference_host/design/design_reader.h"

#include <stdexcept>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "reference_host/design/block_reader.h"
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

const JSON_FIELDS DOCUMENT_FIELDS("the design, an object",
                                  {"format_version", "blocks", "description", "units",
                                   "rail_names"},
                                  {"format_version", "blocks"});
enum
{
    FORMAT_VERSION,
    BLOCKS,
    DESCRIPTION,
    UNITS,
    NAMES_OF_RAILS,
};

// The first version whose documents may give the units, and the rails'
// names.
constexpr int UNITS_FORMAT_VERSION = 2;
constexpr int RAIL_NAMES_FORMAT_VERSION = 3;

RAIL_NAMES read_rail_names(JSON_VALUE value)
{
    RAIL_NAMES names;
    value.kind_map("an object of names by rail kind", [&](std::int32_t rail, JSON_VALUE name) {
        names.emplace_back(rail, std::string(name.string()));
    });
    return names;
}

} // namespace

DESIGN_READER::DESIGN_READER(JSON_INPUT& input, std::string file_name, std::size_t window)
    : m_stream(input, DOCUMENT_FIELDS.expected(), window), m_file_name(std::move(file_name)),
      m_blocks(m_file_name, m_blocks_key), m_instances(m_file_name, m_blocks_key)
{}

void DESIGN_READER::read_head()
{
    try {
        if (!m_in_blocks && !m_ended) {
            m_ended = !read_members();
        }
    } catch (const JSON_ERROR& error) {
        throw DESIGN_ERROR(m_file_name, error);
    }
}

std::optional<BLOCK_TEXT> DESIGN_READER::next_block_text()
{
    try {
        return cut_next_block();
    } catch (const JSON_ERROR& error) {
        throw DESIGN_ERROR(m_file_name, error);
    }
}

std::optional<DESIGN_BLOCK> DESIGN_READER::next_block()
{
    std::optional<BLOCK_TEXT> text = next_block_text();
    if (!text) {
        return std::nullopt;
    }
    DESIGN_BLOCK block = m_blocks.read(*text);
    m_instances.add(block, *text);
    return block;
}

std::optional<BLOCK_TEXT> DESIGN_READER::cut_next_block()
{
    while (!m_ended) {
        if (m_in_blocks) {
            if (std::optional<JSON_VALUE> block = m_stream.next_element()) {
                return cut_block(*block);
            }
            m_in_blocks = false;
        }
        m_ended = !read_members();
    }
    return std::nullopt;
}

BLOCK_TEXT DESIGN_READER::cut_block(JSON_VALUE value)
{
    const std::size_t index = m_block_index++;
    std::optional<std::string_view> text;
    if (value.is_object()) {
        text = value.object_text();
        if (text) {
            return BLOCK_TEXT{simdjson::padded_string(text->data(), text->size()),
                              m_stream.element_location(text->data()), index};
        }
    }
    // What is not an object, or not a whole one, fails as the read of a
    // block says.
    read_block(value, index);
    throw std::logic_error("a block read in place that its text could not be cut from");
}

bool DESIGN_READER::read_members()
{
    // The document: its members in any order, the blocks one at a time.
    while (std::optional<JSON_MEMBER> member = m_stream.next_member()) {
        JSON_VALUE& value = member->m_value;
        switch (DOCUMENT_FIELDS.claim(member->m_key.m_name, m_given, value.path(),
                                      member->m_key.m_place)) {
        case FORMAT_VERSION:
            m_format_version = read_format_version(value);
            break;
        case BLOCKS:
            // The version says how to read the rest, so it comes first.
            if (!JSON_FIELDS::has(m_given, FORMAT_VERSION)) {
                fail_without_version(member->m_key.m_place.location(), "blocks");
            }
            if (!member->m_is_array) {
                value.fail_expected("an array of blocks");
            }
            m_blocks_key.assign(member->m_key.m_name);
            m_in_blocks = true;
            return true;
        case DESCRIPTION:
            m_description = std::string(value.string());
            break;
        case NAMES_OF_RAILS:
            if (!JSON_FIELDS::has(m_given, FORMAT_VERSION)) {
                fail_at(m_stream.root_path(), member->m_key.m_place,
                        "missing required field \"format_version\"");
            }
            if (m_format_version < RAIL_NAMES_FORMAT_VERSION) {
                fail_at(value.path(), member->m_key.m_place,
                        fmt::format("\"rail_names\" needs format version {}; the file gives {}",
                                    RAIL_NAMES_FORMAT_VERSION, m_format_version));
            }
            m_rail_names = read_rail_names(value);
            break;
        case UNITS:
            // A reader of an older version would refuse the member; the
            // version says that the file may hold it.
            if (!JSON_FIELDS::has(m_given, FORMAT_VERSION)) {
                fail_without_version(member->m_key.m_place.location(), "units");
            }
            if (m_format_version < UNITS_FORMAT_VERSION) {
                fail_at(value.path(), member->m_key.m_place,
                        fmt::format("\"units\" needs format version {}; the file gives {}",
                                    UNITS_FORMAT_VERSION, m_format_version));
            }
            // The units say how to read the blocks' numbers, so they come
            // first; a report may then lay a block out as it comes.
            if (JSON_FIELDS::has(m_given, BLOCKS)) {
                fail_at(value.path(), member->m_key.m_place,
                        "\"units\" must come before \"blocks\"");
            }
            m_units = read_units(value);
            break;
        }
    }
    DOCUMENT_FIELDS.require(m_given, m_stream.root_path(), JSON_PLACE(m_stream.root_location()));
    return false;
}

void DESIGN_READER::fail_without_version(TEXT_LOCATION first, const char* first_name)
{
    // A version further on is named where it stands, so that the fix is to
    // move it rather than to add a second one. Looking for it reads the
    // rest of the file, which only a failing run does.
    while (std::optional<JSON_MEMBER> member = m_stream.next_member()) {
        if (member->m_key.m_name == "format_version") {
            fail_at(member->m_value.path(), member->m_key.m_place,
                    fmt::format("\"format_version\" is out of place: it must come before "
                                "\"{}\" (line {})",
                                first_name, first.m_line));
        }
    }
    fail_at(m_stream.root_path(), JSON_PLACE(first), "missing required field \"format_version\"");
}

} // namespace pe_kv_host
