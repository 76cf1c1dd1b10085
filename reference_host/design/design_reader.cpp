/*
 * Walks a design document member by member and hands out its blocks as cut-out bytes or as parsed
 * blocks. read_head runs first: read_members takes members until the array of blocks starts, and
 * head_known decides whether the blocks may go out yet. If not, a rewindable input is scanned for
 * the other members by read_head_apart and started again, while a pipe without a version has its
 * blocks cut into m_held. next_block_text and next_block then drain m_held or the stream, and go
 * on to the members after the array. m_in_blocks and m_ended say where the stream stands between
 * calls.
 */
#include "reference_host/design/design_reader.h"

#include <array>
#include <cerrno>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "reference_host/design/block_reader.h"
#include "reference_host/design/design_error.h"
#include "reference_host/design/element_reader.h"
#include "reference_host/design/exact_list.h"
#include "reference_host/json/json_error.h"
#include "reference_host/text/nearest_name.h"
#include "reference_host/text/readable_text.h"

namespace pe_kv_host {

namespace {

int read_format_version(JSON_VALUE value)
{
    const std::int32_t version = value.int32();
    // Both ends are included: 1, 2 and 3 pass, 0 and 4 fail.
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
    enum FIELD : std::size_t
    {
        POWER,
        VOLTAGE,
        DESCRIPTION,
        FIELD_COUNT,
    };
    static constexpr std::array<NAMED_FIELD<FIELD>, FIELD_COUNT> NAMES = {{
        {POWER, "power"},
        {VOLTAGE, "voltage"},
        {DESCRIPTION, "description"},
    }};
    static_assert(in_field_order(NAMES), "the units' field names stand in their enum's order");
    static const JSON_FIELDS FIELDS("the units, an object", field_names(NAMES));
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
            // Read only so that a description that is not a string fails; the text is dropped.
            child.string();
            return;
        }
    });
    return units;
}

enum DOCUMENT_FIELD : std::size_t
{
    FORMAT_VERSION,
    BLOCKS,
    DESCRIPTION,
    UNITS,
    NAMES_OF_RAILS,
    DOCUMENT_FIELD_COUNT,
};
constexpr std::array<NAMED_FIELD<DOCUMENT_FIELD>, DOCUMENT_FIELD_COUNT> DOCUMENT_FIELD_NAMES = {{
    {FORMAT_VERSION, "format_version"},
    {BLOCKS, "blocks"},
    {DESCRIPTION, "description"},
    {UNITS, "units"},
    {NAMES_OF_RAILS, "rail_names"},
}};
static_assert(in_field_order(DOCUMENT_FIELD_NAMES),
              "the document's field names stand in their enum's order");
const JSON_FIELDS DOCUMENT_FIELDS("the design, an object", field_names(DOCUMENT_FIELD_NAMES),
                                  {"format_version", "blocks"});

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

// m_file_name and m_blocks_key are declared before m_blocks and m_instances, so they are built by
// the time those two receive them. The order of the members in the class must keep this.
DESIGN_READER::DESIGN_READER(JSON_INPUT& input, std::string file_name, std::size_t window,
                             std::size_t held)
    : m_input(input), m_window(window), m_held_limit(held), m_file_name(std::move(file_name)),
      m_blocks(m_file_name, m_blocks_key), m_instances(m_file_name, m_blocks_key)
{
    m_stream.emplace(input, DOCUMENT_FIELDS.expected(), window);
}

void DESIGN_READER::read_head()
{
    try {
        if (!m_in_blocks && !m_ended) {
            m_ended = !read_members();
        }
        // Blocks that came before the version wait for it: the rest of the
        // document is read, its blocks cut out and held.
        while (m_holding) {
            if (m_in_blocks) {
                if (std::optional<JSON_SPAN> block = m_stream->next_element_text()) {
                    hold(cut_block(std::move(*block)));
                    continue;
                }
                m_in_blocks = false;
            }
            if (!read_members()) {
                m_ended = true;
                m_holding = false;
            }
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

// read_head must have run before this: blocks are put into m_held only there, and this loop does
// not look at m_holding.
std::optional<BLOCK_TEXT> DESIGN_READER::cut_next_block()
{
    // Held blocks go out in the order they were cut; by then the document has ended and the loop
    // below does not run.
    if (!m_held.empty()) {
        BLOCK_TEXT text = std::move(m_held.front());
        m_held.pop_front();
        return text;
    }
    while (!m_ended) {
        if (m_in_blocks) {
            if (std::optional<JSON_SPAN> block = m_stream->next_element_text()) {
                return cut_block(std::move(*block));
            }
            m_in_blocks = false;
        }
        // The members after the blocks are read before none is returned, so a late description is
        // known by then and a missing required member has failed.
        m_ended = !read_members();
    }
    return std::nullopt;
}

BLOCK_TEXT DESIGN_READER::cut_block(JSON_SPAN text)
{
    // Counted for held blocks too, so the index is the block's place in the array, from 0.
    // read_members takes a count above 0 to mean that blocks were cut.
    const std::size_t index = m_block_index++;
    if (text.m_text.size() != 0 && text.m_text.data()[0] == '{') {
        return BLOCK_TEXT{std::move(text.m_text), text.m_location, index};
    }
    // What is not an object fails as the read of a block says.
    read_block(m_stream->read_element(std::move(text)), index);
    throw std::logic_error("a block read in place that its text could not be cut from");
}

// Version 1 has no units to wait for, so it is enough by itself. Version 2 without units before
// the blocks is not, as they may still follow, unless read_head_apart has looked.
bool DESIGN_READER::head_known() const noexcept
{
    return m_format_version &&
           (*m_format_version < UNITS_FORMAT_VERSION || m_units_location || m_head_read_apart);
}

bool DESIGN_READER::read_members()
{
    // The document: its members in any order, the blocks one at a time.
    bool read_again = false;
    while (std::optional<JSON_MEMBER> member = m_stream->next_member()) {
        const std::size_t field = DOCUMENT_FIELDS.claim(
            member->m_key.m_name, m_given, member->m_value.path(), member->m_key.m_place);
        // Units after blocks that went out with the units by default.
        if (field == UNITS && m_block_index > 0 && !m_holding && !m_head_read_apart) {
            fail_at(member->m_value.path(), member->m_key.m_place,
                    "\"units\" must come before \"blocks\" in a design read from a pipe, "
                    "whose blocks are not held for them once its version is known");
        }
        if (!read_head_member(field, *member)) {
            continue;
        }
        m_blocks_key.assign(member->m_key.m_name);
        // The version, and the units that it allows, say how to read and
        // report the blocks: when they come later, a file is read for them
        // first, and a pipe's blocks wait for them.
        if (!head_known()) {
            // When rewind() gives false the input can only be read forward. The loop is left
            // before the second pass because read_head_apart destroys the stream that it reads.
            if (!m_head_read_apart && m_input.rewind()) {
                read_again = true;
                break;
            }
            // Only a missing version makes blocks wait: with version 2 or 3 and no units yet, a
            // pipe's blocks go out with the assumed units.
            m_holding = !m_format_version;
        }
        m_in_blocks = true;
        return true;
    }
    if (read_again) {
        read_head_apart();
        // This goes one level deep at most: the separate pass has required the version and set
        // m_head_read_apart, so head_known() now holds.
        return read_members();
    }
    DOCUMENT_FIELDS.require(m_given, m_stream->root_path(), JSON_PLACE(m_stream->root_location()));
    return false;
}

// Serves the main walk and the separate pass, so a member may be read twice after a rewind: each
// case assigns its result rather than adding to it.
bool DESIGN_READER::read_head_member(std::size_t field, JSON_MEMBER& member)
{
    JSON_VALUE& value = member.m_value;
    switch (field) {
    case FORMAT_VERSION:
        m_format_version = read_format_version(value);
        check_member_versions();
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
        m_units_location = member.m_key.m_place.location();
        check_member_versions();
        return false;
    case NAMES_OF_RAILS:
        m_rail_names = read_rail_names(value);
        m_rail_names_location = member.m_key.m_place.location();
        check_member_versions();
        return false;
    }
    return false;
}

// Called after the version, the units and the rail names alike, since any of them may come last.
// Units in a version 1 file fail, as do rail names in version 2.
void DESIGN_READER::check_member_versions() const
{
    if (!m_format_version) {
        return;
    }
    // Each is named where it is, whichever came first: the version or it.
    const JSON_PATH root;
    const auto check = [&](const std::optional<TEXT_LOCATION>& at, const char* name, int since) {
        if (at && *m_format_version < since) {
            fail_at(root.key(name), JSON_PLACE(*at),
                    fmt::format("\"{}\" needs format version {}; the file gives {}", name, since,
                                *m_format_version));
        }
    };
    check(m_units_location, "units", UNITS_FORMAT_VERSION);
    check(m_rail_names_location, "rail_names", RAIL_NAMES_FORMAT_VERSION);
}

// Expects the input already rewound. The old stream goes before another reads the same input, and
// the inner scope ends that one before the next rewind.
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
                // The elements are passed over unread, to bring the stream to the member after the
                // array.
                while (head.next_element_text()) {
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
    // The new stream meets the members again from the first, so the claims of the walk that was
    // cut short must not count.
    m_given = 0;
}

void DESIGN_READER::hold(BLOCK_TEXT text)
{
    // Added before the check, so a total of exactly the limit passes and one byte more fails. The
    // default of 64 << 20 bytes shows in the message as 65536 KiB.
    m_held_bytes += text.m_text.size();
    if (m_held_bytes > m_held_limit) {
        fail_at(m_stream->root_path(), JSON_PLACE(text.m_location),
                fmt::format("\"format_version\" is not given before the first {} KiB of blocks "
                            "of a design read from a pipe, which are all that are held for it: "
                            "give it (and \"units\") before \"blocks\", or read the design from "
                            "a file",
                            m_held_limit >> 10));
    }
    m_held.push_back(std::move(text));
}

} // namespace pe_kv_host
