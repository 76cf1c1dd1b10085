#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "reference_host/design/design_block.h"
#include "reference_host/design/design_reader.h"
#include "reference_host/json/json_input.h"

namespace pe_kv_host {

// A design file read one block at a time, front to back and never seeking,
// so that a pipe serves as well as a file: the memory holds a window of the
// file and the block being read. Every failure, the file's own included
// (it cannot be opened or read), throws DESIGN_ERROR naming the file.
class DESIGN_FILE
{
public:
    // Opens the file at `path`, which names it in errors.
    explicit DESIGN_FILE(const std::string& path);
    // Reads `file` from where it stands; it stays open. `name` names it in
    // errors.
    DESIGN_FILE(std::FILE* file, std::string name);
    DESIGN_FILE(const DESIGN_FILE&) = delete;
    DESIGN_FILE& operator=(const DESIGN_FILE&) = delete;

    // As DESIGN_READER's.
    void read_head();
    std::optional<BLOCK_TEXT> next_block_text();
    std::optional<DESIGN_BLOCK> next_block();

    const std::string& name() const noexcept { return m_name; }
    const DESIGN_READER& reader() const noexcept { return m_reader; }
    // What the document gives besides its blocks: the units once the first
    // block is read (they come before the blocks), the description for
    // certain once next_block() has returned none.
    const std::optional<std::string>& description() const noexcept
    {
        return m_reader.description();
    }
    const DESIGN_UNITS& units() const noexcept { return m_reader.units(); }
    const RAIL_NAMES& rail_names() const noexcept { return m_reader.rail_names(); }

private:
    // Calls `read`; a failure of the file itself names it.
    template <class READ>
    auto reading(READ&& read);

    std::unique_ptr<std::FILE, int (*)(std::FILE*)> m_owned;
    std::string m_name;
    JSON_INPUT m_input;
    DESIGN_READER m_reader;
};

} // namespace pe_kv_host
