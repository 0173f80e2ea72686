#pragma once

#include "engine/FrequencyResponse.h"
#include "ui/Curve.h"

namespace trelka::plugin
{
// A response's magnitude, phase or group delay as a curve on the 20 Hz to 20 kHz axis: what its
// bins hold, drawn in drawnColumns steps each running from its lowest to its highest bin, and read
// at any frequency from the bins, so that neither the line nor the pointer misses a peak or a notch
// between the grid's points. A response without bins (not measured) gives its grid's points.
ui::Curve responseCurve (const juce::String& name, const trelka::FrequencyResponse& response, trelka::ResponseValue which);

// The same of bins made for the chart alone (a difference of two responses).
ui::Curve binsCurve (const juce::String& name, std::shared_ptr<const trelka::ResponseBins> bins, trelka::ResponseValue which);
} // namespace trelka::plugin
