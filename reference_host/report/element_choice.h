#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "reference_host/flow/block_result.h"
#include "reference_host/report/chunk_text.h"
#include "reference_host/report/instance_selection.h"
#include "reference_host/report/report_options.h"

namespace pe_kv_host {

// Which elements a report for people lists beyond its summary, one rule for
// every such report: each one its reader asks for (--detail, or --instance),
// and of the others the first FLAGGED_LIMIT that need attention (an internal
// error or an overflow): the errors by check sum the rest up. The text
// report shows their detail, the HTML report their rows. Which are the first
// is the report's body's to say, as it adds the chunks in the design's
// order (REPORT_BODY); the rule itself keeps nothing, so that chunks are
// written on every thread at once.
class ELEMENT_CHOICE
{
public:
    static constexpr std::size_t FLAGGED_LIMIT = 100;

    explicit ELEMENT_CHOICE(const REPORT_OPTIONS& options);

    // What a listed element's piece of the body shows; none for an element
    // that is not listed.
    std::optional<CHUNK_TEXT::SHOWS> listing(const BLOCK_RESULT& block,
                                             const ELEMENT_RECORD& element) const;
    // Writes each listed element of `blocks`, in their order, as a piece of
    // `text` of its own: `write(output, block, element)` writes its text.
    template <typename WRITE>
    void write_listed(const std::vector<const BLOCK_RESULT*>& blocks, CHUNK_TEXT& text,
                      const WRITE& write) const
    {
        for (const BLOCK_RESULT* block : blocks) {
            for (const ELEMENT_RECORD& element : block->m_elements) {
                if (const std::optional<CHUNK_TEXT::SHOWS> shows = listing(*block, element)) {
                    write(text.output(), *block, element);
                    text.end_piece(*shows, element.m_id);
                }
            }
        }
    }
    // Whether the reader asked for an element of `block` at `path`.
    bool asked(const std::string& block, const std::string& path) const;

    bool every_element() const noexcept { return m_every; }
    bool has_selection() const noexcept { return !m_selection.empty(); }

private:
    bool m_every;
    INSTANCE_SELECTION m_selection;
};

} // namespace pe_kv_host
