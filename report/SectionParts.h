#pragma once

#include "report/PlotSpec.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace trelka::plugin
{
// What a section puts in the report, made from measured results without measuring anything, so
// that each can be checked on its own.

// A line chart: its spec, its file's name without ".png" and its caption.
struct SectionChart
{
    PlotSpec spec;
    juce::String name, caption;
};

// A table; rows may hold fewer or more cells than the header.
struct SectionTable
{
    juce::StringArray header;
    std::vector<juce::StringArray> rows;
};

// A level or frequency as titles and JSON-free texts show it: JUCE's general number form, so
// -6 reads "-6" and 31.5 reads "31.5".
juce::String plainNumber (double value);

// The y range of the distortion charts (dB re fundamental): found from the data with 6 dB to
// spare, at least 30 dB tall, from no lower than -160 dB up to no higher than `ceiling`.
void setDistortionRange (PlotSpec& spec, double ceiling);

// Entry `index` of a list of curves, or an empty curve when the list is shorter: a result may
// hold fewer orders, points or periods than another one drawn beside it.
const std::vector<double>& curveAt (const std::vector<std::vector<double>>& curves, size_t index);

// Entry `index` of a curve, or NaN (shown "n/a") beyond its end.
double valueAt (const std::vector<double>& values, size_t index);
} // namespace trelka::plugin
