#include "report/PlotSpec.h"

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
    PlotSpec spec;
    spec.title = title;
    spec.subtitle = subtitle;
    spec.xLabel = "Frequency (Hz)";
    spec.yLabel = yLabel;
    return spec;
}

ChartYRange chartYRange (const PlotSpec& spec)
{
    if (! spec.autoY)
        return { spec.yMin, spec.yMax };

    auto lo = std::numeric_limits<double>::infinity();
    auto hi = -lo;
    for (const auto& series : spec.series)
    {
        const auto points = juce::jmin (series.xs.size(), series.ys.size());
        for (size_t i = 0; i < points; ++i)
        {
            const auto x = series.xs[i], y = series.ys[i];
            if (std::isfinite (x) && std::isfinite (y) && x >= spec.xMin && x <= spec.xMax)
            {
                lo = juce::jmin (lo, y);
                hi = juce::jmax (hi, y);
            }
        }
    }
    if (lo > hi)
        return { spec.yMin, spec.yMax };

    const auto top = juce::jmin (spec.autoYCeiling, hi + spec.autoYPad);
    const auto bottom = juce::jmax (spec.autoYFloor, lo - spec.autoYPad);
    if (spec.autoYMinSpan > top - bottom)
    {
        const auto centre = (top + bottom) / 2.0;
        return { centre - spec.autoYMinSpan / 2.0, centre + spec.autoYMinSpan / 2.0 };
    }
    return { bottom, top };
}
} // namespace trelka::plugin
