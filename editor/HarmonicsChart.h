#pragma once

#include "editor/CurvePlan.h"

namespace trelka::plugin
{
// The HARMONICS tab: each harmonic of A against the frequency played with the THD of A, B and
// the held results, or the branches of A's Hammerstein model.

// Appends the result's THD against frequency, from 25 Hz to 6 kHz, with the name and style
// given (A's dashed too), unless the result failed, carries no harmonics or has no finite point.
void addThdCurve (std::vector<ui::Curve>& curves, const Twin::Result& result, const juce::String& name, int style);

CurvePlan planHarmonicsChart (const ChartInput& input);
} // namespace trelka::plugin
