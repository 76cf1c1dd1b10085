// The charts of the HTML report, drawn as inline SVG by the host: a page
// that needs no script or library to show them.
#pragma once

#include <string>
#include <vector>

#include "reference_host/report/readable_numbers.h"
#include "reference_host/report/report_model.h"

namespace pe_kv_host {

// A bar of a chart of shares: a class or a block and its power after the
// scaling.
struct SHARE_BAR
{
    // A block's name is read back where the chart draws it.
    KEPT_TEXT m_name;
    POWER_TOTAL m_power;
    // The sum of the items not drawn one by one: it never sets the scale,
    // and a bar longer than the chart is drawn broken at its end.
    bool m_rest = false;
};

// The power per rail before and after the scaling: a pair of bars per rail,
// each rail's group carrying its exact sums in data attributes.
std::string rail_chart(const REPORT_MODEL& model, const READABLE_NUMBERS& numbers);

// A bar per item, as long as its share of `total` after the scaling.
std::string share_chart(const std::string& id, const std::string& label,
                        const std::vector<SHARE_BAR>& bars, const POWER_TOTAL& total,
                        const READABLE_NUMBERS& numbers);

} // namespace pe_kv_host
