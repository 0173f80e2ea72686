/*
 * Small helpers for the sections' charts and tables: number text, one y range, and lookups that
 * accept an index past the end.
 */
#include "report/SectionParts.h"

#include <limits>

namespace trelka::plugin
{
juce::String plainNumber (double value)
{
    return juce::String (value);
}

void setDistortionRange (PlotSpec& spec, double ceiling)
{
    spec.autoY = true;
    spec.autoYPad = 6.0;
    spec.autoYMinSpan = 30.0;
    spec.autoYFloor = -160.0;
    spec.autoYCeiling = ceiling;
}

const std::vector<double>& curveAt (const std::vector<std::vector<double>>& curves, size_t index)
{
    // Static because a reference to it is returned and must outlive the call.
    static const std::vector<double> none;
    return index < curves.size() ? curves[index] : none;
}

double valueAt (const std::vector<double>& values, size_t index)
{
    return index < values.size() ? values[index] : std::numeric_limits<double>::quiet_NaN();
}
} // namespace trelka::plugin
