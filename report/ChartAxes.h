#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace trelka::plugin
{
// A grid step for `range` split into about `count` parts: the first of the chart's step list
// (0.1 to 1000) not below range / count (range itself for a count below 2), or the power of ten
// above it for larger steps.
double niceStep (double range, int count);

// A frequency as tables, file names and logarithmic axes show it: 20, 31.5, 997, 1k, 1.3k, 12k.
// Within 1e-6 of a whole number it is that number; otherwise one decimal, halves rounded away
// from zero. From 1000 on in thousands with a "k".
juce::String tickLabel (double value);

// The labels of linear axes and the colour bar: the whole number within 1e-9 of one, else two
// decimals below a magnitude of 1 and one decimal from there on.
juce::String chartNumberLabel (double value);

// One line of a logarithmic axis: m × 10^d for m = 1 to 9.
struct LogTick
{
    double value;
    bool decade;   // m = 1: a major line
    bool labelled; // m = 1, 2 and 5 carry a label
};

// The lines of a logarithmic axis from `low` to `high`, lowest first.
std::vector<LogTick> logTicks (double low, double high);

// The values of a linear grid from `low` to `high` with `step`: the multiples of the step in
// the range, lowest first; none for a range or step that is not positive and finite.
std::vector<double> linearTicks (double low, double high, double step);
} // namespace trelka::plugin
