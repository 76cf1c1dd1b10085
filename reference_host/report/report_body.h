#pragma once

#include <cstddef>
#include <string_view>
#include <unordered_set>

#include "reference_host/report/chunk_text.h"
#include "reference_host/report/report_output.h"
#include "reference_host/report/report_spool.h"

namespace pe_kv_host {

// How a writer's body is put together from the chunks' texts.
struct BODY_RULES
{
    // Whether the body follows what the writer writes at the end (the
    // reports for people open with a summary): it is then set aside until
    // the writer copies it out. Otherwise it goes straight into the report.
    bool m_after_summary = false;
    // Written between the texts of two chunks.
    std::string_view m_separator;
    // How many elements with an internal error or an overflow that the
    // reader did not ask for the body shows: the first ones in the design's
    // order.
    std::size_t m_flagged_limit = 0;
};

// The body of a report, taken a chunk's text at a time in the design's
// order, with the counts of what it shows, for the writer's finish.
class REPORT_BODY
{
public:
    REPORT_BODY(REPORT_OUTPUT& report, BODY_RULES rules) : m_report(report), m_rules(rules) {}

    void add(CHUNK_TEXT& text);

    bool empty() const noexcept { return m_empty; }
    // The elements shown that the reader asked for.
    std::size_t listed() const noexcept { return m_listed; }
    // Every element with an internal error or an overflow, shown or not.
    std::size_t flagged() const noexcept { return m_flagged; }
    // Those shown though the reader did not ask for them, and those left out.
    std::size_t flagged_shown() const noexcept { return m_flagged_shown.size(); }
    bool is_flagged_shown(int id) const { return m_flagged_shown.count(id) != 0; }
    std::size_t flagged_left_out() const noexcept { return m_flagged_left_out; }

    // Writes a body set aside to `output`.
    void copy_to(REPORT_OUTPUT& output) { m_aside.copy_to(output); }

private:
    REPORT_OUTPUT& target() { return m_rules.m_after_summary ? m_aside.output() : m_report; }

    REPORT_OUTPUT& m_report;
    BODY_RULES m_rules;
    REPORT_SPOOL m_aside;
    bool m_empty = true;
    std::size_t m_listed = 0;
    std::size_t m_flagged = 0;
    std::unordered_set<int> m_flagged_shown;
    std::size_t m_flagged_left_out = 0;
};

} // namespace pe_kv_host
