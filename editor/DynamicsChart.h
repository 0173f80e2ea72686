#pragma once

#include "editor/CurvePlan.h"

namespace trelka::plugin
{
// The DYNAMICS tab ("yview": 0 the static curve, 1 the gain over a level step, 2 the waveforms,
// 3 A's transfer figures) and the TIME tab ("tview": 0 the decay, 1 the output's noise).
CurvePlan planDynamicsChart (const ChartInput& input, bool timeTab);

// The short-time energy of A's decay as the chart draws it: shifted so that its largest finite
// value reads 0 dB, then each value the power mean of the blocks from five before to four after
// it, with gaps where nothing finite lies near or below -150 dB.
std::vector<double> smoothedEnergy (const std::vector<double>& envelopeDb);
} // namespace trelka::plugin
