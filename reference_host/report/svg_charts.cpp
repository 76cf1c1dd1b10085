#include "reference_host/report/svg_charts.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "reference_host/report/html_text.h"

namespace pe_kv_host {

namespace {

// The rail chart's geometry, in pixels.
constexpr double RAIL_GROUP = 64.0;
constexpr double RAIL_BAR = 22.0;
constexpr double MARGIN = 12.0;
constexpr double PLOT_TOP = 44.0;
constexpr double PLOT_HEIGHT = 170.0;
constexpr double LABELS = 24.0;
// The share charts' geometry.
constexpr double NAME_WIDTH = 300.0;
constexpr double BAR_WIDTH = 300.0;
constexpr double ROW = 22.0;
constexpr double VALUE_WIDTH = 170.0;
// A chart's names are cut shorter than a table's.
constexpr std::size_t CHART_NAME_LIMIT = 40;

// The length of a bar for `value` in a chart whose longest is `full` for
// `largest`: none for a value that is not a positive number.
double bar_length(double value, double largest, double full)
{
    if (!(value > 0.0) || !std::isfinite(value) || !(largest > 0.0)) {
        return 0.0;
    }
    return full * (value / largest);
}

double largest_of(std::initializer_list<double> values, double largest)
{
    for (const double value : values) {
        if (std::isfinite(value)) {
            largest = std::max(largest, value);
        }
    }
    return largest;
}

} // namespace

std::string rail_chart(const REPORT_MODEL& model, const READABLE_NUMBERS& numbers)
{
    const std::vector<RAIL_TOTAL>& rails = model.rail_totals();
    double largest = 0.0;
    for (const RAIL_TOTAL& rail : rails) {
        largest = largest_of({rail.m_power.m_before, rail.m_power.m_after}, largest);
    }
    const double width =
        std::max(360.0, 2 * MARGIN + RAIL_GROUP * static_cast<double>(rails.size()));
    const double height = PLOT_TOP + PLOT_HEIGHT + LABELS;
    const double baseline = PLOT_TOP + PLOT_HEIGHT;
    std::string svg = fmt::format(
        "<svg id=\"rail-chart\" class=\"chart\" viewBox=\"0 0 {0:.0f} {1:.0f}\" width=\"{0:.0f}\" "
        "height=\"{1:.0f}\" role=\"img\" aria-label=\"Dynamic power per rail, before and after the "
        "VID-max scaling\">\n"
        "<rect class=\"before\" x=\"{2:.0f}\" y=\"8\" width=\"12\" height=\"12\"/>"
        "<text x=\"{3:.0f}\" y=\"18\">before</text>"
        "<rect class=\"after\" x=\"{4:.0f}\" y=\"8\" width=\"12\" height=\"12\"/>"
        "<text x=\"{5:.0f}\" y=\"18\">after the scaling</text>\n"
        "<line class=\"axis\" x1=\"{2:.0f}\" y1=\"{6:.1f}\" x2=\"{7:.0f}\" y2=\"{6:.1f}\"/>\n",
        width, height, MARGIN, MARGIN + 16, MARGIN + 80, MARGIN + 96, baseline, width - MARGIN);
    double x = MARGIN;
    for (const RAIL_TOTAL& rail : rails) {
        const POWER_TOTAL& power = rail.m_power;
        const double before = bar_length(power.m_before, largest, PLOT_HEIGHT);
        const double after = bar_length(power.m_after, largest, PLOT_HEIGHT);
        const double before_x = x + (RAIL_GROUP - 2 * RAIL_BAR) / 2;
        const double after_x = before_x + RAIL_BAR;
        svg += fmt::format(
            "<g class=\"rail\" data-rail=\"{}\" data-before=\"{}\" data-after=\"{}\">"
            "<title>rail {}: {} before, {} after{}</title>\n"
            "<rect class=\"before\" x=\"{:.1f}\" y=\"{:.1f}\" width=\"{:.0f}\" height=\"{:.1f}\"/>"
            "<rect class=\"after\" x=\"{:.1f}\" y=\"{:.1f}\" width=\"{:.0f}\" height=\"{:.1f}\"/>\n"
            "<text class=\"value\" x=\"{:.1f}\" y=\"{:.1f}\">{}</text>"
            "<text class=\"label\" x=\"{:.1f}\" y=\"{:.1f}\">{}{}</text></g>\n",
            rail.m_rail, exact_number(power.m_before), exact_number(power.m_after), rail.m_rail,
            numbers.power(power.m_before), numbers.power(power.m_after),
            power.complete() ? "" : " (some powers left out)", before_x, baseline - before,
            RAIL_BAR, before, after_x, baseline - after, RAIL_BAR, after, x + RAIL_GROUP / 2,
            baseline - std::max(before, after) - 6, numbers.power(power.m_after),
            x + RAIL_GROUP / 2, baseline + 16, rail.m_rail, power.complete() ? "" : "*");
        x += RAIL_GROUP;
    }
    svg += "</svg>\n";
    return svg;
}

std::string share_chart(const std::string& id, const std::string& label,
                        const std::vector<SHARE_BAR>& bars, const POWER_TOTAL& total,
                        const READABLE_NUMBERS& numbers)
{
    double largest = 0.0;
    for (const SHARE_BAR& bar : bars) {
        if (!bar.m_rest) {
            largest = largest_of({bar.m_power.m_after}, largest);
        }
    }
    const double width = NAME_WIDTH + BAR_WIDTH + VALUE_WIDTH;
    const double height = ROW * static_cast<double>(bars.size()) + 8;
    std::string svg = fmt::format("<svg id=\"{0}\" class=\"chart\" viewBox=\"0 0 {1:.0f} {2:.0f}\" "
                                  "width=\"{1:.0f}\" height=\"{2:.0f}\" role=\"img\" "
                                  "aria-label=\"{3}\">\n",
                                  id, width, height, html_text(label));
    double y = 4;
    for (const SHARE_BAR& bar : bars) {
        const std::string value = fmt::format("{}, {}", numbers.power(bar.m_power.m_after),
                                              numbers.share(bar.m_power.m_after, total.m_after));
        const double length = bar_length(bar.m_power.m_after, largest, BAR_WIDTH);
        const bool broken = bar.m_rest && length > BAR_WIDTH;
        const double drawn = broken ? BAR_WIDTH : length;
        svg += fmt::format(
            "<g class=\"share{10}\" data-name=\"{0}\" data-after=\"{1}\"><title>{0}: "
            "{2}{11}</title>"
            "<text class=\"name\" x=\"{3:.0f}\" y=\"{4:.1f}\">{5}</text>"
            "<rect class=\"after\" x=\"{6:.0f}\" y=\"{7:.1f}\" width=\"{8:.1f}\" height=\"14\"/>"
            "{12}<text x=\"{9:.1f}\" y=\"{4:.1f}\">{2}</text></g>\n",
            html_text(bar.m_name), exact_number(bar.m_power.m_after), value, NAME_WIDTH - 8, y + 12,
            html_text(bar.m_name, CHART_NAME_LIMIT, CUT::START), NAME_WIDTH, y + 1, drawn,
            NAME_WIDTH + drawn + 6, bar.m_rest ? " rest" : "",
            broken ? " (bar broken: beyond the scale of the others)" : "",
            broken
                ? fmt::format("<path class=\"break\" d=\"M{0:.1f} {1:.1f} l6 -8 M{2:.1f} {1:.1f} "
                              "l6 -8\"/>",
                              NAME_WIDTH + BAR_WIDTH - 14, y + 19, NAME_WIDTH + BAR_WIDTH - 8)
                : std::string());
        y += ROW;
    }
    svg += "</svg>\n";
    return svg;
}

} // namespace pe_kv_host
