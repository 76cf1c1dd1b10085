#pragma once

#include <optional>
#include <string>
#include <vector>

#include "reference_host/design/voltage_what_if.h"

namespace CLI {
class App;
}

namespace pe_kv_host {

// The texts of the what-if options as the command line gives them.
struct WHAT_IF_ARGUMENTS
{
    std::optional<std::string> m_vid_max;
    std::vector<std::string> m_supplies;
};

// --vid-max V and --supply RAIL=V, each checked as it is read.
void add_what_if_options(CLI::App& app, WHAT_IF_ARGUMENTS& arguments);

// The overrides that the options give; none for a rail given twice, with
// `problem` saying so.
std::optional<VOLTAGE_OVERRIDES> what_if_overrides(const WHAT_IF_ARGUMENTS& arguments,
                                                   std::string& problem);

} // namespace pe_kv_host
