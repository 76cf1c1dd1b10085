#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_set>

#include "reference_host/design/design_block.h"
#include "reference_host/design/design_units.h"
#include "reference_host/json/json_fields.h"
#include "reference_host/json/json_input.h"
#include "reference_host/json/json_object_stream.h"
#include "reference_host/json/text_location.h"

namespace pe_kv_host {

// The versions of the design file format that this host reads: version 2
// added the units; a file of version 1 reads as it always did.
constexpr int DESIGN_FORMAT_VERSION = 2;
constexpr int OLDEST_DESIGN_FORMAT_VERSION = 1;

// Reads a design file one block at a time: a design of any size is read with
// the memory of a window of the file and of its largest block. The format
// is read by one short function per type (document, block, element, port
// map, port, report export) over the JSON layer, which knows nothing of
// designs; every failure throws DESIGN_ERROR, which names the file.
class DESIGN_READER
{
public:
    // Reads from `input`; `file_name` names it in errors. `window`: the
    // bytes of the input read at a time (more for a larger block).
    DESIGN_READER(JSON_INPUT& input, std::string file_name,
                  std::size_t window = JSON_OBJECT_STREAM::DEFAULT_WINDOW);

    // The next block, in the design's order, or none after the last one:
    // the whole file has then been read and checked.
    std::optional<DESIGN_BLOCK> next_block();

    // What the document gives besides its blocks: the units come before
    // the first block, the description may come anywhere and is known for
    // certain once next_block() has returned none.
    const std::optional<std::string>& description() const noexcept { return m_description; }
    const DESIGN_UNITS& units() const noexcept { return m_units; }

private:
    std::optional<DESIGN_BLOCK> read_next_block();
    DESIGN_BLOCK add_block(JSON_VALUE value);
    // The member `first_name` at `first` (the blocks, the units) came before
    // any version: fails on the version as out of place if the document has
    // one further on, as missing if not.
    [[noreturn]] void fail_without_version(TEXT_LOCATION first, const char* first_name);

    JSON_OBJECT_STREAM m_stream;
    std::string m_file_name;
    JSON_FIELDS::SET m_given = 0;
    int m_format_version = 0;
    std::optional<std::string> m_description;
    DESIGN_UNITS m_units;
    bool m_in_blocks = false;
    // Each block instance has a path of its own.
    std::unordered_set<std::string> m_instances;
};

} // namespace pe_kv_host
