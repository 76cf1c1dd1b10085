/*
 * Joins the chunks' texts into one body and decides, piece by piece, what is shown. Counts and the
 * empty state carry over from one add() to the next, so chunks must come in the design's order for
 * the flagged limit to keep the first ones.
 */
#include "reference_host/report/report_body.h"

namespace pe_kv_host {

void REPORT_BODY::add(CHUNK_TEXT& text)
{
    using SHOWS = CHUNK_TEXT::SHOWS;
    bool chunk_begun = false;
    std::size_t begin = 0;
    for (const CHUNK_TEXT::PIECE& piece : text.pieces()) {
        bool shown = true;
        switch (piece.m_shows) {
        case SHOWS::TEXT:
            break;
        case SHOWS::LISTED:
            ++m_listed;
            break;
        case SHOWS::LISTED_FLAGGED:
            ++m_listed;
            ++m_flagged;
            break;
        case SHOWS::FLAGGED:
            ++m_flagged;
            shown = m_flagged_shown.size() < m_rules.m_flagged_limit;
            if (shown) {
                m_flagged_shown.insert(piece.m_id);
            } else {
                ++m_flagged_left_out;
            }
            break;
        }
        if (shown && piece.m_end > begin) {
            REPORT_OUTPUT& output = target();
            // The separator waits for a chunk's first shown text, so a chunk with nothing to show
            // leaves no doubled separator.
            if (!chunk_begun && !m_empty && !m_rules.m_separator.empty()) {
                output.write(m_rules.m_separator);
            }
            chunk_begun = true;
            m_empty = false;
            text.copy_to(output, begin, piece.m_end);
        }
        begin = piece.m_end;
    }
}

} // namespace pe_kv_host
