/*
 * Builds the SVG text of two charts: pairs of vertical bars per rail, and rows of horizontal bars
 * for shares. The rail chart first runs over all rails to fix a scale, then asks that scale for
 * the height of each tick and bar, so axis and bars agree. The share chart finds the longest
 * ordinary bar first and measures the others against it. Both treat a power that is zero, negative
 * or not finite as a bar of no length, while its text is still written.
 */
#include "reference_host/report/svg_charts.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "reference_host/text/html_text.h"

namespace pe_kv_host {

namespace {

// The rail chart's geometry, in pixels.
constexpr double RAIL_GROUP = 64.0;
// Two bars take 44 of a group's 64 pixels, which leaves 10 on each side.
constexpr double RAIL_BAR = 22.0;
constexpr double MARGIN = 12.0;
// Holds the legend, drawn from 8 to 20, and the value above the tallest bar, whose text sits 6
// pixels over it at 38.
constexpr double PLOT_TOP = 44.0;
constexpr double PLOT_HEIGHT = 170.0;
// Room below the baseline for the rail names, which are written 16 pixels under it.
constexpr double LABELS = 24.0;
// The rail chart's axis: its label and the texts of its ticks.
constexpr double AXIS_WIDTH = 76.0;
// The share charts' geometry.
constexpr double NAME_WIDTH = 300.0;
constexpr double BAR_WIDTH = 300.0;
// A bar is 14 high, so 8 pixels separate it from the next.
constexpr double ROW = 22.0;
constexpr double VALUE_WIDTH = 170.0;
// A chart's names are cut shorter than a table's.
constexpr std::size_t CHART_NAME_LIMIT = 40;

// The length of a bar for `value` in a chart whose longest is `full` for
// `largest`: none for a value that is not a positive number.
double bar_length(double value, double largest, double full)
{
    // Written as negated comparisons so that a NaN, which compares false with everything, also
    // ends here.
    if (!(value > 0.0) || !std::isfinite(value) || !(largest > 0.0)) {
        return 0.0;
    }
    // With a largest of 20 and 300 pixels, a value of 5 gives 75. The result is not capped: a
    // value above `largest` gives more than `full`, and share_chart relies on that to notice a bar
    // that must be broken.
    return full * (value / largest);
}

// Starts from the `largest` passed in, so calls can be chained over a list, and a start of zero
// keeps the result from being negative. Infinities and NaN are skipped, as one of them would spoil
// the scale for the rest.
double largest_of(std::initializer_list<double> values, double largest)
{
    for (const double value : values) {
        if (std::isfinite(value)) {
            largest = std::max(largest, value);
        }
    }
    return largest;
}

// The scale of the rail chart: linear from zero, or logarithmic over whole
// decades where the rails differ by more than LOG_SCALE_RATIO, so that a
// small rail beside a large one still has a bar.
class RAIL_SCALE
{
public:
    static constexpr double LOG_SCALE_RATIO = 100.0;

    // Takes the extremes over both the before and after powers, since both bars of a pair share
    // one axis.
    explicit RAIL_SCALE(const std::vector<RAIL_TOTAL>& rails)
    {
        // Starts above any finite power, so the first one found replaces it. With none found,
        // m_largest stays zero and the scale is linear.
        double smallest = HUGE_VAL;
        for (const RAIL_TOTAL& rail : rails) {
            for (const double value : {rail.m_power.m_before, rail.m_power.m_after}) {
                if (value > 0.0 && std::isfinite(value)) {
                    m_largest = std::max(m_largest, value);
                    smallest = std::min(smallest, value);
                }
            }
        }
        // Divided, not multiplied: a power near the range of a double.
        m_log = m_largest > 0.0 && m_largest / LOG_SCALE_RATIO > smallest;
        // For powers from 0.003 to 2, 2 / 100 is above 0.003, so the scale is logarithmic: the low
        // end is -3, the high end 1, and each of the four decades gets 42.5 pixels.
        if (m_log) {
            // A bar of the smallest stands above the axis even at a whole decade.
            m_low = std::floor(std::log10(smallest) - 1e-9);
            // At least one decade apart, because height() and decade_height() divide by the
            // difference.
            m_high = std::max(std::ceil(std::log10(m_largest)), m_low + 1.0);
        }
    }

    bool logarithmic() const noexcept { return m_log; }
    // The height of a bar for `value`: none for one that is not a positive
    // number.
    double height(double value) const noexcept
    {
        if (!(value > 0.0) || !std::isfinite(value) || !(m_largest > 0.0)) {
            return 0.0;
        }
        if (!m_log) {
            return PLOT_HEIGHT * (value / m_largest);
        }
        // The clamp keeps a value at or just under the low end, such as the lowest tick after
        // rounding, from getting a negative height. On the scale from -3 to 1, 0.003 stands about
        // 20 pixels high.
        return PLOT_HEIGHT * std::max(0.0, std::log10(value) - m_low) / (m_high - m_low);
    }
    // The axis's ticks: each decade, or the quarters of the largest.
    std::vector<double> ticks() const
    {
        std::vector<double> ticks;
        if (m_log) {
            // Both ends are whole numbers, so stepping a double by one is exact and the last
            // decade is reached: -3 to 1 gives five ticks.
            for (double decade = m_low; decade <= m_high; ++decade) {
                ticks.push_back(std::pow(10.0, decade));
            }
        } else if (m_largest > 0.0) {
            // Five ticks with zero included: a largest of 8 gives 0, 2, 4, 6 and 8. Without a
            // positive power there are none.
            for (int quarter = 0; quarter <= 4; ++quarter) {
                ticks.push_back(m_largest * (quarter / 4.0));
            }
        }
        return ticks;
    }
    // Pixels per decade on a logarithmic scale, for a reader of the page.
    double decade_height() const noexcept { return m_log ? PLOT_HEIGHT / (m_high - m_low) : 0.0; }

private:
    // Zero means that no positive finite power was found; heights are then zero and the ticks
    // empty.
    double m_largest = 0.0;
    bool m_log = false;
    // Exponents of ten, not powers; they are set only on a logarithmic scale.
    double m_low = 0.0;
    double m_high = 0.0;
};

} // namespace

std::string rail_chart(const REPORT_MODEL& model, const READABLE_NUMBERS& numbers)
{
    const std::vector<RAIL_TOTAL>& rails = model.rail_totals();
    const RAIL_SCALE scale(rails);
    // Four rails need 356 pixels and get the minimum of 400; five need 420 and get that.
    const double width =
        std::max(400.0, AXIS_WIDTH + 2 * MARGIN + RAIL_GROUP * static_cast<double>(rails.size()));
    const double height = PLOT_TOP + PLOT_HEIGHT + LABELS;
    // In SVG y grows downwards, so the top of a bar is the baseline less its height.
    const double baseline = PLOT_TOP + PLOT_HEIGHT;
    const double plot_left = MARGIN + AXIS_WIDTH;
    // The placeholders are numbered and several are used more than once, so a new argument goes at
    // the end or every later number shifts.
    std::string svg = fmt::format(
        "<svg id=\"rail-chart\" class=\"chart\" viewBox=\"0 0 {0:.0f} {1:.0f}\" width=\"{0:.0f}\" "
        "height=\"{1:.0f}\" role=\"img\" data-scale=\"{9}\" data-decade=\"{10:.3f}\" "
        "aria-label=\"Dynamic power per rail, before and after the VID-max scaling, on a {9} "
        "scale\">\n"
        "<rect class=\"before\" x=\"{2:.0f}\" y=\"8\" width=\"12\" height=\"12\"/>"
        "<text x=\"{3:.0f}\" y=\"18\">before</text>"
        "<rect class=\"after\" x=\"{4:.0f}\" y=\"8\" width=\"12\" height=\"12\"/>"
        "<text x=\"{5:.0f}\" y=\"18\">after the scaling</text>"
        "<text class=\"scale-note\" x=\"{5:.0f}\" y=\"18\" dx=\"110\">{11}</text>\n"
        "<line class=\"axis\" x1=\"{2:.0f}\" y1=\"{6:.1f}\" x2=\"{7:.0f}\" y2=\"{6:.1f}\"/>\n"
        "<line class=\"axis\" x1=\"{8:.0f}\" y1=\"{12:.1f}\" x2=\"{8:.0f}\" y2=\"{6:.1f}\"/>\n"
        "<text class=\"axis-label\" x=\"12\" y=\"{13:.1f}\" transform=\"rotate(-90 12 {13:.1f})\">"
        "dynamic power</text>\n",
        width, height, plot_left, plot_left + 16, plot_left + 80, plot_left + 96, baseline,
        width - MARGIN, plot_left - 4, scale.logarithmic() ? "logarithmic" : "linear",
        scale.decade_height(),
        scale.logarithmic() ? "logarithmic scale: the rails differ by more than 100x"
                            : "linear scale",
        PLOT_TOP, PLOT_TOP + PLOT_HEIGHT / 2);
    for (const double tick : scale.ticks()) {
        const double y = baseline - scale.height(tick);
        svg += fmt::format("<g class=\"tick\"><line class=\"axis\" x1=\"{0:.0f}\" y1=\"{1:.1f}\" "
                           "x2=\"{2:.0f}\" y2=\"{1:.1f}\"/><text class=\"tick-label\" "
                           "x=\"{3:.0f}\" y=\"{4:.1f}\">{5}</text></g>\n",
                           plot_left - 8, y, plot_left - 4, plot_left - 10, y + 4,
                           numbers.power(tick));
    }
    double x = plot_left;
    for (const RAIL_TOTAL& rail : rails) {
        const POWER_TOTAL& power = rail.m_power;
        const double before = scale.height(power.m_before);
        const double after = scale.height(power.m_after);
        // The pair is centred in its group: the bars start 10 and 32 pixels from the group's left
        // edge and touch each other.
        const double before_x = x + (RAIL_GROUP - 2 * RAIL_BAR) / 2;
        const double after_x = before_x + RAIL_BAR;
        // These placeholders are filled in order, so the arguments must follow the text exactly.
        // The attributes carry exact numbers and the visible texts readable ones. The value shown
        // is the power after the scaling, placed above the taller bar so that it crosses neither,
        // and an incomplete total gets an asterisk after the rail's name.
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
    // The rest is left out of the scale, as a large sum would shrink the items drawn one by one.
    double largest = 0.0;
    for (const SHARE_BAR& bar : bars) {
        if (!bar.m_rest) {
            largest = largest_of({bar.m_power.m_after}, largest);
        }
    }
    const double width = NAME_WIDTH + BAR_WIDTH + VALUE_WIDTH;
    // The 8 extra pixels are split between the top, where the first row starts at 4, and the
    // bottom.
    const double height = ROW * static_cast<double>(bars.size()) + 8;
    std::string svg = fmt::format("<svg id=\"{0}\" class=\"chart\" viewBox=\"0 0 {1:.0f} {2:.0f}\" "
                                  "width=\"{1:.0f}\" height=\"{2:.0f}\" role=\"img\" "
                                  "aria-label=\"{3}\">\n",
                                  id, width, height, html_text(label));
    double y = 4;
    for (const SHARE_BAR& bar : bars) {
        const std::string name = bar.m_name.text();
        const std::string value = fmt::format("{}, {}", numbers.power(bar.m_power.m_after),
                                              numbers.share(bar.m_power.m_after, total.m_after));
        const double length = bar_length(bar.m_power.m_after, largest, BAR_WIDTH);
        // With a largest of 10, a rest of 25 would be 750 pixels long: it is drawn at 300 with the
        // break mark. If no other bar has a positive power, the scale is zero and the rest gets no
        // bar either.
        const bool broken = bar.m_rest && length > BAR_WIDTH;
        const double drawn = broken ? BAR_WIDTH : length;
        // The title and data-name carry the whole name, and only the drawn text is cut. The value
        // starts 6 pixels after the drawn length, not the computed one, so it stays inside the
        // chart for a broken bar.
        svg += fmt::format(
            "<g class=\"share{10}\" data-name=\"{0}\" data-after=\"{1}\"><title>{0}: "
            "{2}{11}</title>"
            "<text class=\"name\" x=\"{3:.0f}\" y=\"{4:.1f}\">{5}</text>"
            "<rect class=\"after\" x=\"{6:.0f}\" y=\"{7:.1f}\" width=\"{8:.1f}\" height=\"14\"/>"
            "{12}<text x=\"{9:.1f}\" y=\"{4:.1f}\">{2}</text></g>\n",
            html_text(name), exact_number(bar.m_power.m_after), value, NAME_WIDTH - 8, y + 12,
            html_text(name, CHART_NAME_LIMIT, CUT::START), NAME_WIDTH, y + 1, drawn,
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
