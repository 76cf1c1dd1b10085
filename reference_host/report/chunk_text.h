#pragma once

#include <cstddef>
#include <vector>

#include "reference_host/report/report_output.h"

namespace pe_kv_host {

// What a writer writes of a chunk's blocks, on the thread that has their
// records, for the report's body to add in the design's order
// (REPORT_BODY): text in pieces, each saying what it shows. It stays in
// memory up to a bound, then goes on in an unnamed temporary file: a single
// element may give hundreds of megabytes (a very long instance path, a
// million ports).
class CHUNK_TEXT
{
public:
    // What a piece shows.
    enum class SHOWS
    {
        // Part of a body that holds every element.
        TEXT,
        // An element that the reader asked for.
        LISTED,
        // The same, with an internal error or an overflow.
        LISTED_FLAGGED,
        // An element with an internal error or an overflow, which the body
        // shows only while it has shown fewer than its limit of them.
        FLAGGED,
    };

    struct PIECE
    {
        // Where it ends in the text.
        std::size_t m_end = 0;
        SHOWS m_shows = SHOWS::TEXT;
        // The element's number, for a piece of one element.
        int m_id = 0;
    };

    static constexpr std::size_t DEFAULT_MEMORY_LIMIT = std::size_t(8) << 20;
    static constexpr std::size_t KEPT_MEMORY = std::size_t(1) << 20;

    explicit CHUNK_TEXT(std::size_t memory_limit = DEFAULT_MEMORY_LIMIT)
        : m_output(REPORT_OUTPUT::SPILL{memory_limit})
    {}
    CHUNK_TEXT(const CHUNK_TEXT&) = delete;
    CHUNK_TEXT& operator=(const CHUNK_TEXT&) = delete;

    REPORT_OUTPUT& output() noexcept { return m_output; }
    // Forgets the text, for the next chunk: what its memory grew to stays,
    // up to KEPT_MEMORY, so that chunk after chunk lays out into memory
    // that is already there.
    void start_again()
    {
        m_output.start_again(KEPT_MEMORY);
        m_pieces.clear();
    }
    // Ends the piece written since the last one ended.
    void end_piece(SHOWS shows, int id = 0)
    {
        m_pieces.push_back(PIECE{m_output.size(), shows, id});
    }
    const std::vector<PIECE>& pieces() const noexcept { return m_pieces; }
    // Writes the text from `begin` to `end` to `output`.
    void copy_to(REPORT_OUTPUT& output, std::size_t begin, std::size_t end)
    {
        m_output.copy_to(output, begin, end);
    }

private:
    REPORT_OUTPUT m_output;
    std::vector<PIECE> m_pieces;
};

} // namespace pe_kv_host
