#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pe_kv_host {

// One power entry of an element as a report gives it. Version 1 reports
// have no state: a power with an after reads as "scaled", one without as
// "not_scaled".
struct COMPARED_POWER
{
    std::int32_t m_rail = 0;
    std::string m_state;
    double m_before = 0.0;
    std::optional<double> m_after;
    std::optional<double> m_factor;
};

// An element's internal error, as far as a comparison tells one from another.
struct COMPARED_ERROR
{
    std::string m_operation;
    std::string m_file;
    std::int64_t m_line = 0;
    std::string m_message;
    // Where in the design the element stands, when the report says: shown,
    // never compared, since an edit above it moves it.
    std::string m_design_pointer;
    std::int64_t m_design_line = 0;

    bool operator==(const COMPARED_ERROR& other) const
    {
        return m_operation == other.m_operation && m_file == other.m_file &&
               m_line == other.m_line && m_message == other.m_message;
    }
    bool operator!=(const COMPARED_ERROR& other) const { return !(*this == other); }
};

// What a comparison reads of one element of a report; the rest of it (the
// toggle rates, the debug messages, members it does not know) is skipped.
struct COMPARED_ELEMENT
{
    std::string m_instance_path;
    std::string m_class;
    std::string m_role;
    std::int32_t m_kind = 0;
    std::string m_status;
    std::vector<COMPARED_POWER> m_power;
    // The report entries by name ("base_entries/pe_name", "result"), each
    // value as text; in the report's order.
    std::vector<std::pair<std::string, std::string>> m_entries;
    std::optional<COMPARED_ERROR> m_internal_error;
};

// The elements of one block, consecutive in a report.
struct COMPARED_BLOCK
{
    std::string m_name;
    std::vector<COMPARED_ELEMENT> m_elements;
};

} // namespace pe_kv_host
