#pragma once

#include <cstddef>
#include <unordered_set>

#include "reference_host/report/instance_selection.h"
#include "reference_host/report/report_model.h"
#include "reference_host/report/report_options.h"

namespace pe_kv_host {

// Which elements a report for people lists beyond its summary, one rule for
// every such report: each one its reader asks for (--detail, or --instance),
// and of the others the first FLAGGED_LIMIT that need attention (an internal
// error or an overflow): the errors by check sum the rest up. The text
// report shows their detail, the HTML report their rows.
class ELEMENT_CHOICE
{
public:
    static constexpr std::size_t FLAGGED_LIMIT = 100;

    enum class REASON
    {
        NOT_LISTED,
        ASKED,
        FLAGGED,
    };

    explicit ELEMENT_CHOICE(const REPORT_OPTIONS& options);

    // Decides for the next element, in the design's order.
    REASON choose(const BLOCK_RECORD& block, const ELEMENT_RECORD& element);
    // Whether the reader asked for an element of `block` at `path`.
    bool asked(const std::string& block, const std::string& path) const noexcept;
    // Whether an element was listed because it needs attention.
    bool listed_flagged(int id) const noexcept { return m_flagged_listed.count(id) != 0; }

    bool every_element() const noexcept { return m_every; }
    bool has_selection() const noexcept { return !m_selection.empty(); }
    std::size_t asked_count() const noexcept { return m_asked; }
    std::size_t flagged_listed_count() const noexcept { return m_flagged_listed.size(); }
    // Those that need attention, whether listed or not, asked for or not.
    std::size_t flagged_count() const noexcept { return m_flagged; }
    // Those that need attention and were neither asked for nor listed.
    std::size_t flagged_passed_count() const noexcept { return m_flagged_passed; }

private:
    bool m_every;
    INSTANCE_SELECTION m_selection;
    std::size_t m_asked = 0;
    std::size_t m_flagged = 0;
    std::size_t m_flagged_passed = 0;
    std::unordered_set<int> m_flagged_listed;
};

} // namespace pe_kv_host
