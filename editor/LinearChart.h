#pragma once

#include "editor/CurvePlan.h"

namespace trelka::plugin
{
// The LINEAR tab: magnitude, phase, group delay or impulse response of A, B, A - B and the held
// curves.

// Appends the result's response in the view (0 MAGNITUDE, 1 PHASE, 2 DELAY, 3 IMPULSE) with the
// name and style given, unless the result failed or carries no response. Drawn as measured:
// appended even without a finite point; magnitude, phase and group delay at the full resolution of
// their bins.
void addResponseCurve (std::vector<ui::Curve>& curves, const Twin::Result& result, int view, const juce::String& name,
                       int style);

// The level of B under A: the median of A - B over the points from 100 Hz to 10 kHz where both
// are finite (the upper middle value for an even count); 0 with no such point.
double medianOffset (const Twin::Result& a, const Twin::Result& b);

// The angle in degrees wrapped into -180 up to, not including, 180.
double wrapDegrees (double x);

CurvePlan planLinearChart (const ChartInput& input);
} // namespace trelka::plugin
