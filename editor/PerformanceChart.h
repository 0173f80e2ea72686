#pragma once

#include "editor/CurvePlan.h"

namespace trelka::plugin
{
// The PERFORMANCE tab ("pview"): 0 the inspector's load table of slot A's plug-in against the
// block size, one curve per sample rate; 1 the load of the instance the audio runs through,
// block by block, the newest at 0 s. It never sets a message of its own.
CurvePlan planPerformanceChart (const ChartInput& input);
} // namespace trelka::plugin
