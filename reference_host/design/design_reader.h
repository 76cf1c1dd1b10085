#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>

#include "reference_host/design/block_text.h"
#include "reference_host/design/block_text_reader.h"
#include "reference_host/design/design_block.h"
#include "reference_host/design/design_instances.h"
#include "reference_host/design/design_units.h"
#include "reference_host/json/json_fields.h"
#include "reference_host/json/json_input.h"
#include "reference_host/json/json_object_stream.h"
#include "reference_host/json/text_location.h"

namespace pe_kv_host {

// The versions of the design file format that this host reads: version 2
// added the units, version 3 the rails' names; a file of version 1 reads as
// it always did.
constexpr int DESIGN_FORMAT_VERSION = 3;
constexpr int OLDEST_DESIGN_FORMAT_VERSION = 1;

// Reads a design file one block at a time: a design of any size is read with
// the memory of a window of the file and of its largest block. The document
// is read here, front to back; each block's bytes are cut out whole, to be
// read by one short function per type (block, element, port map, port,
// report export) over the JSON layer, which knows nothing of designs, here
// or on another thread. Every failure throws DESIGN_ERROR, which names the
// file.
class DESIGN_READER
{
public:
    // The blocks that a design read from a pipe may give before its
    // version, held until the version comes: past them, it is refused.
    static constexpr std::size_t HELD_BYTES = std::size_t(64) << 20;

    // Reads from `input`; `file_name` names it in errors. `window`: the
    // bytes of the input read at a time (more for a larger block).
    // `held`: the bytes of blocks that a pipe may give before the version.
    DESIGN_READER(JSON_INPUT& input, std::string file_name,
                  std::size_t window = JSON_OBJECT_STREAM::DEFAULT_WINDOW,
                  std::size_t held = HELD_BYTES);
    DESIGN_READER(const DESIGN_READER&) = delete;
    DESIGN_READER& operator=(const DESIGN_READER&) = delete;

    // Reads the document up to its first block: the units, and whatever
    // else comes before the blocks.
    void read_head();
    // The next block's bytes, in the design's order, or none after the last
    // one: the whole file has then been read and checked but for what
    // BLOCK_TEXT_READER and DESIGN_INSTANCES check of each block.
    std::optional<BLOCK_TEXT> next_block_text();
    // The next block read whole and checked, on the reader's thread.
    std::optional<DESIGN_BLOCK> next_block();

    const std::string& file_name() const noexcept { return m_file_name; }
    // The name of the array of blocks as the file gives it, once the head is
    // read.
    const std::string& blocks_key() const noexcept { return m_blocks_key; }
    // What the document gives besides its blocks, in any order: the units
    // are known once the head is read, the description for certain once
    // the last block has been asked for. A document whose version, or
    // units, come after its blocks streams from a file all the same, which
    // is read for them first; from a pipe, its blocks are held until the
    // version comes, up to `held` bytes of them, and units after blocks that
    // have gone out are refused.
    const std::optional<std::string>& description() const noexcept { return m_description; }
    const DESIGN_UNITS& units() const noexcept { return m_units; }
    // The rails' names as the design gives them, in its order; like the
    // description, known for certain once the last block has been asked for.
    const RAIL_NAMES& rail_names() const noexcept { return m_rail_names; }

private:
    std::optional<BLOCK_TEXT> cut_next_block();
    BLOCK_TEXT cut_block(JSON_SPAN text);
    // Reads the document's members up to the blocks (true) or to its end.
    bool read_members();
    // Reads the document's member `field` but the blocks; true for the
    // blocks, an array whose elements come next.
    bool read_head_member(std::size_t field, JSON_MEMBER& member);
    // Whether the blocks can be read and reported as they come: the version
    // is known, and the units too, or that none will come.
    bool head_known() const noexcept;
    // Fails at the units or the rails' names when the version, once known,
    // does not allow them.
    void check_member_versions() const;
    // Reads the document's members but its blocks from the start of a
    // rewound input, then starts the document again.
    void read_head_apart();
    // Keeps a block that came before the version, up to m_held_limit.
    void hold(BLOCK_TEXT text);

    JSON_INPUT& m_input;
    std::size_t m_window;
    std::size_t m_held_limit;
    // Made again when the input is read a second time.
    std::optional<JSON_OBJECT_STREAM> m_stream;
    std::string m_file_name;
    std::string m_blocks_key = "blocks";
    JSON_FIELDS::SET m_given = 0;
    std::optional<int> m_format_version;
    std::optional<std::string> m_description;
    DESIGN_UNITS m_units;
    RAIL_NAMES m_rail_names;
    // Where the units and the rails' names are, when given.
    std::optional<TEXT_LOCATION> m_units_location;
    std::optional<TEXT_LOCATION> m_rail_names_location;
    bool m_in_blocks = false;
    bool m_ended = false;
    bool m_head_read_apart = false;
    bool m_holding = false;
    std::deque<BLOCK_TEXT> m_held;
    std::size_t m_held_bytes = 0;
    std::size_t m_block_index = 0;
    BLOCK_TEXT_READER m_blocks;
    DESIGN_INSTANCES m_instances;
};

} // namespace pe_kv_host
