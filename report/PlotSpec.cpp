/*
 * Works out the axis ranges that line charts are drawn with. A section fills in a PlotSpec and
 * adds its curves; chartYRange and chartXRange then read the spec without changing it. Both belong
 * after the last addSeries, since the y range can depend on the points and the x range on whether
 * a series has markers.
 */
#include "report/PlotSpec.h"

#include "engine/Levels.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace trelka::plugin
{
void PlotSpec::addSeries (const juce::String& name,
                          const std::vector<double>& xs,
                          const std::vector<double>& ys,
                          juce::Colour colour,
                          bool dashed,
                          float width,
                          bool markers)
{
    series.push_back ({ name, xs, ys, colour, width, dashed, markers });
}

PlotSpec makeFrequencyPlot (const juce::String& title, const juce::String& subtitle, const juce::String& yLabel)
{
    // The logarithmic axis and its 20 Hz to 20 kHz span are PlotSpec's defaults, so changing those
    // changes this chart too.
    PlotSpec spec;
    spec.title = title;
    spec.subtitle = subtitle;
    spec.xLabel = "Frequency (Hz)";
    spec.yLabel = yLabel;
    return spec;
}

ChartRange chartYRange (const PlotSpec& spec)
{
    if (! spec.autoY)
        return { spec.yMin, spec.yMax };

    // The extremes of all points, and of those the range must hold whole: every measured point,
    // and a curve's where the floor and ceiling do not cut it.
    constexpr auto none = std::numeric_limits<double>::infinity();
    // Each pair starts inverted, so a low still above its high afterwards means that no point was
    // counted.
    auto lo = none, hi = -none, keptLo = none, keptHi = -none;
    for (const auto& series : spec.series)
    {
        const auto points = juce::jmin (series.xs.size(), series.ys.size());
        for (size_t i = 0; i < points; ++i)
        {
            const auto x = series.xs[i], y = series.ys[i];
            // Points are tested against the spec's own x range, not the widened one of
            // chartXRange.
            if (! (std::isfinite (x) && std::isfinite (y) && ! (spec.yIsLevel && trelka::isNoLevel (y)) && x >= spec.xMin
                   && x <= spec.xMax))
                continue;
            lo = juce::jmin (lo, y);
            hi = juce::jmax (hi, y);
            if (series.markers || (y >= spec.autoYFloor && y <= spec.autoYCeiling))
            {
                keptLo = juce::jmin (keptLo, y);
                keptHi = juce::jmax (keptHi, y);
            }
        }
    }
    if (lo > hi)
        return { spec.yMin, spec.yMax };

    auto top = juce::jmin (spec.autoYCeiling, hi + spec.autoYPad);
    auto bottom = juce::jmax (spec.autoYFloor, lo - spec.autoYPad);
    // A flat curve at 0 with a pad of 3 spans only -3 to 3; a minimum span of 30 makes that -15 to
    // 15.
    if (spec.autoYMinSpan > top - bottom)
    {
        const auto centre = (top + bottom) / 2.0;
        bottom = centre - spec.autoYMinSpan / 2.0;
        top = centre + spec.autoYMinSpan / 2.0;
    }
    if (keptLo > keptHi)
        return { bottom, top };

    // The margin is a share of the final span, which the margin itself widens.
    const auto low = juce::jmin (bottom, keptLo), high = juce::jmax (top, keptHi);
    // With m the margin and s the span before it, m = 0.02 (s + 2m), so m = 0.02 s / 0.96. A span
    // of 96 gets 2 on each side: 100 in all, of which 2 is the 2 % wanted.
    const auto margin = chartEdgeShare * (high - low) / (1.0 - 2.0 * chartEdgeShare);
    return { juce::jmin (bottom, keptLo - margin), juce::jmax (top, keptHi + margin) };
}

ChartRange chartXRange (const PlotSpec& spec)
{
    const auto marked = std::any_of (spec.series.begin(), spec.series.end(), [] (const PlotSeries& s) { return s.markers; });
    if (! marked)
        return { spec.xMin, spec.xMax };
    if (spec.logX)
    {
        // The logarithm needs a positive low end and a higher top; otherwise the range is returned
        // as it is.
        if (! (spec.xMin > 0.0 && spec.xMax > spec.xMin))
            return { spec.xMin, spec.xMax };
        const auto decades = std::log10 (spec.xMax / spec.xMin);
        // 20 Hz to 20 kHz is 3 decades, so the factor is 10 to the power 0.06, about 1.15, and the
        // axis runs from about 17.4 Hz to 22.96 kHz.
        const auto factor = std::pow (10.0, chartEdgeShare * decades);
        return { spec.xMin / factor, spec.xMax * factor };
    }
    const auto margin = chartEdgeShare * (spec.xMax - spec.xMin);
    return { spec.xMin - margin, spec.xMax + margin };
}
} // namespace trelka::plugin
