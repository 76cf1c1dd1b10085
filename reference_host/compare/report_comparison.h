#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "reference_host/compare/compare_result.h"
#include "reference_host/compare/report_reader.h"
#include "reference_host/compare/top_list.h"
#include "reference_host/report/instance_selection.h"
#include "reference_host/report/long_texts.h"

namespace pe_kv_host {

// What the command line asks of a comparison.
struct COMPARE_OPTIONS
{
    static constexpr std::size_t DEFAULT_TOP = 10;
    static constexpr int DEFAULT_DEPTH = 2;

    TOLERANCE m_tolerance;
    // How many blocks, elements and internal errors the lists hold.
    std::size_t m_top = DEFAULT_TOP;
    // The levels of the instance paths that the hierarchy sums go down to.
    int m_depth = DEFAULT_DEPTH;
    // Only the elements whose instance path or block matches one of these
    // shell patterns (a * matches across a /); none: every element.
    std::vector<std::string> m_instances;
};

// Compares two reports as they stream, a block of each at a time. Blocks
// are matched by name, and their elements by instance path and kind, in
// their order within the block. Reports of one design list their blocks in
// the same order, so that memory holds a block of each; a block that one
// report has where the other has another is held until its match comes or
// the other report ends.
class REPORT_COMPARISON
{
public:
    // `new_scale`: what the new report's powers are multiplied by to be in
    // the old report's unit.
    REPORT_COMPARISON(COMPARE_OPTIONS options, double new_scale);

    // Reads both reports to their ends. Throws REPORT_INPUT_ERROR for a
    // report that cannot be read, and std::invalid_argument for an
    // --instance pattern that selects no element of either.
    COMPARE_RESULT run(REPORT_READER& old_report, REPORT_READER& new_report);

private:
    struct SIDE_SUMS
    {
        double m_before = 0.0;
        double m_after = 0.0;
        std::size_t m_elements = 0;
    };
    struct BY_MAGNITUDE
    {
        bool operator()(const ELEMENT_CHANGE& a, const ELEMENT_CHANGE& b) const noexcept
        {
            return a.m_magnitude != b.m_magnitude ? a.m_magnitude > b.m_magnitude
                                                  : a.m_order < b.m_order;
        }
    };
    struct BY_CHANGE
    {
        bool operator()(const TOTAL_CHANGE& a, const TOTAL_CHANGE& b) const;
    };

    void select(COMPARED_BLOCK& block, double scale);
    void match(const COMPARED_BLOCK& old_block, const COMPARED_BLOCK& new_block);
    void removed(const COMPARED_BLOCK& block);
    void added(const COMPARED_BLOCK& block);
    void compare_elements(const std::string& block, const COMPARED_ELEMENT& old_element,
                          const COMPARED_ELEMENT& new_element);
    ELEMENT_CHANGE lone_element(ELEMENT_CHANGE_KIND kind, const std::string& block,
                                const COMPARED_ELEMENT& element);
    // Adds the element to the sums of its rails, class and levels, and to
    // `block`; `is_new` says which side.
    void add_to_sums(const COMPARED_ELEMENT& element, bool is_new, TOTAL_CHANGE& block);
    TOTAL_CHANGE& level(std::string_view path);
    void count_block_change(TOTAL_CHANGE block);
    void count_element_change(ELEMENT_CHANGE change);
    void finish_totals(std::vector<TOTAL_CHANGE>& totals) const;
    void totals_only(const REPORT_READER& old_report, const REPORT_READER& new_report);

    COMPARE_OPTIONS m_options;
    double m_new_scale;
    INSTANCE_SELECTION m_selection;
    COMPARE_RESULT m_result;
    bool m_any_selected = false;
    std::size_t m_order = 0;
    std::map<std::int32_t, TOTAL_CHANGE> m_rails;
    std::map<std::string, TOTAL_CHANGE> m_classes;
    // The levels in the order first met (where a sum of each level of a
    // path stays while the next are found), by a hash of their path, each
    // told apart by the path itself, kept once and set aside when long.
    std::deque<TOTAL_CHANGE> m_levels;
    std::unordered_multimap<std::size_t, std::size_t> m_level_at;
    std::shared_ptr<LONG_TEXTS> m_long_texts = std::make_shared<LONG_TEXTS>();
    TOP_LIST<TOTAL_CHANGE, BY_CHANGE> m_blocks;
    TOP_LIST<ELEMENT_CHANGE, BY_MAGNITUDE> m_elements;
    // The blocks of each report that wait for their match, by name.
    std::map<std::string, std::deque<COMPARED_BLOCK>> m_waiting_old;
    std::map<std::string, std::deque<COMPARED_BLOCK>> m_waiting_new;
};

} // namespace pe_kv_host
