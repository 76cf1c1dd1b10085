#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "reference_host/compare/compared_element.h"
#include "reference_host/design/design_units.h"
#include "reference_host/json/json_input.h"
#include "reference_host/json/json_object_stream.h"

namespace pe_kv_host {

// A rail's total as a report's "totals" give it: all that a summary holds.
struct COMPARED_TOTAL
{
    std::int32_t m_rail = 0;
    std::optional<double> m_before;
    std::optional<double> m_after;
};

// A sum that a summary gives by name: a class's, or a hierarchy level's
// (with its depth).
struct COMPARED_SUM
{
    std::string m_name;
    bool m_named = false;
    int m_depth = 0;
    std::optional<double> m_before;
    std::optional<double> m_after;
};

// Reads a JSON report of any format version that pe-kv-host has written, or
// a summary of one, a block of elements at a time, front to back and never
// seeking: memory holds a window of the file and one block. Members it does
// not know, at the root or in an element, are skipped, so that a report of
// a later minor addition still reads. Every failure throws
// REPORT_INPUT_ERROR naming the file.
class REPORT_READER
{
public:
    static constexpr int OLDEST_FORMAT_VERSION = 1;

    // `name` names the input in errors.
    REPORT_READER(JSON_INPUT& input, std::string name);

    // The next block's elements (consecutive elements of one block), in the
    // report's order, or none after the last: the whole report has then
    // been read.
    std::optional<COMPARED_BLOCK> next_block();

    // Once next_block() has returned none:
    const std::string& name() const noexcept { return m_name; }
    int format_version() const noexcept { return m_format_version; }
    // Version 1 reports give no unit: their designs gave watts.
    POWER_UNIT power_unit() const noexcept { return m_power_unit.value_or(POWER_UNIT::W); }
    // Whether the document lists no elements, only totals: a summary.
    bool is_summary() const noexcept { return !m_had_elements; }
    const std::vector<COMPARED_TOTAL>& totals() const noexcept { return m_totals; }
    // A summary's sums per class and per hierarchy level, as far as it
    // lists them.
    const std::vector<COMPARED_SUM>& class_sums() const noexcept { return m_class_sums; }
    const std::vector<COMPARED_SUM>& level_sums() const noexcept { return m_level_sums; }
    std::size_t elements() const noexcept { return m_element_count; }

private:
    std::optional<COMPARED_BLOCK> read_next_block();
    void read_member(const JSON_MEMBER& member);
    void finish();

    std::string m_name;
    JSON_OBJECT_STREAM m_stream;
    bool m_in_elements = false;
    bool m_had_elements = false;
    bool m_ended = false;
    // The array member being read, of those read an element at a time.
    enum class ARRAY
    {
        NONE,
        TOTALS,
        CLASSES,
        HIERARCHY,
    };
    ARRAY m_in_array = ARRAY::NONE;
    int m_format_version = 0;
    std::optional<POWER_UNIT> m_power_unit;
    std::vector<COMPARED_TOTAL> m_totals;
    std::vector<COMPARED_SUM> m_class_sums;
    std::vector<COMPARED_SUM> m_level_sums;
    std::size_t m_element_count = 0;
    // The first element of the next block, read with the last of this one.
    std::optional<COMPARED_BLOCK> m_block;
};

} // namespace pe_kv_host
