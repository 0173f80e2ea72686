#pragma once

#include "editor/CurvePlan.h"

namespace trelka::plugin
{
// The chart of the input's tab: its builder's plan, with the message the chart shows while it
// has nothing to draw. CHECKS, whose panel covers the chart, plans no curves.
CurvePlan planChart (const ChartInput& input);
} // namespace trelka::plugin
