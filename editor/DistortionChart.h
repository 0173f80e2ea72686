#pragma once

#include "editor/CurvePlan.h"

namespace trelka::plugin
{
// The DISTORTION tab ("dview"): 0 the spectrum of a sine through each plug-in, 1 and 2 THD and
// A's harmonics against the level or the frequency, 3 A's response at each test level.
CurvePlan planDistortionChart (const ChartInput& input);
} // namespace trelka::plugin
