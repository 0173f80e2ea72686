#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace trelka::ui
{
// One line of the chart. Only the first min(x.size(), y.size()) points count; a y that is NaN or
// infinite leaves a gap in the line.
struct Curve
{
    std::vector<double> x; // ascending, in the x axis' unit
    std::vector<double> y;
    juce::String name;     // legend text; empty keeps the curve out of the legend
    float alpha = 0.96f;
    float width = 1.8f;
    bool dashed = false;
    bool glow = true;

    // The curve's value at x, interpolated between its neighbours (along ln x on a logarithmic
    // axis). Outside the curve's x range the nearest end value; NaN for an empty curve or next
    // to a gap.
    double valueAt (double xValue, bool logarithmic) const;
};
} // namespace trelka::ui
