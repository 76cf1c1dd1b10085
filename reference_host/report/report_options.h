#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace pe_kv_host {

// What the reader of a report asks to see, beyond what every report shows.
struct REPORT_OPTIONS
{
    static constexpr std::size_t DEFAULT_TOP = 10;
    static constexpr int DEFAULT_DIGITS = 4;
    static constexpr int MAX_DIGITS = 17;
    static constexpr std::size_t DEFAULT_DEPTH = 2;
    static constexpr std::size_t MAX_DEPTH = 64;

    // How many of the highest-power blocks and elements the summary lists.
    std::size_t m_top = DEFAULT_TOP;
    // The elements whose detail the report shows besides those with an
    // internal error: those whose instance path or block matches one of
    // these shell patterns (a * matches across a /), or every one.
    std::vector<std::string> m_instances;
    bool m_detail = false;
    // The levels of the instance paths that the power by hierarchy shows
    // (a path's levels are separated by /); 0: none.
    std::size_t m_depth = DEFAULT_DEPTH;
    // The significant digits of a number that a person reads, 1 to
    // MAX_DIGITS; the JSON and CSV reports write every number exactly.
    int m_digits = DEFAULT_DIGITS;
};

} // namespace pe_kv_host
