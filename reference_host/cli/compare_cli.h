#pragma once

#include <string>
#include <utility>
#include <vector>

namespace pe_kv_host {

// The command that compares two reports: `pe-kv-host compare OLD NEW`.
inline constexpr const char* COMPARE_COMMAND = "compare";

// The exit statuses of compare, as diff has them.
enum COMPARE_STATUS : int
{
    COMPARE_STATUS_SAME = 0,
    COMPARE_STATUS_DIFFERENT = 1,
    COMPARE_STATUS_TROUBLE = 2,
};

// What each status means, as both --help texts list it.
std::vector<std::pair<std::string, std::string>> compare_status_meanings();

// Runs `pe-kv-host compare`; argv[0] is the command's name. Returns a
// COMPARE_STATUS.
int run_compare(int argc, char** argv);

} // namespace pe_kv_host
