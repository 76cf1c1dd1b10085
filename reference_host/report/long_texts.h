#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "reference_host/report/file_descriptor.h"
#include "reference_host/report/kept_text.h"

namespace pe_kv_host {

// The long texts of a design that a report model keeps past their blocks,
// set aside in a temporary file of the folder that TMPDIR names (or /tmp),
// which has no name from the start: a path of megabytes at each of a
// design's levels would otherwise keep the sum of the paths in memory. Where
// no file can be made or written, a text is held in memory, as a shorter one
// is: the run then needs more memory, but no more than that.
//
// Made through std::make_shared: each text set aside keeps the file open.
// Texts are kept from one thread; any thread may read them back.
class LONG_TEXTS : public std::enable_shared_from_this<LONG_TEXTS>
{
public:
    // Texts longer than this are set aside: a level's path is seldom that
    // long, and shows a reader no more than its last characters.
    static constexpr std::size_t HELD_LIMIT = 256;

    explicit LONG_TEXTS(std::size_t held_limit = HELD_LIMIT) : m_held_limit(held_limit) {}

    KEPT_TEXT keep(std::string_view text);

    // Reads `length` bytes from `offset` into `into`; throws
    // std::system_error when the file cannot be read.
    void read(std::uint64_t offset, std::size_t length, char* into) const;

private:
    std::size_t m_held_limit;
    OWNED_FILE m_file{nullptr, &std::fclose};
    // Set once no file could be made: every text is held from then on.
    bool m_unavailable = false;
    std::uint64_t m_end = 0;
};

} // namespace pe_kv_host
