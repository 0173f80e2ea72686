#pragma once

#include "editor/CurvePlan.h"

namespace trelka::plugin
{
// The ALIASING tab ("aview": 0 the spectrogram of A's swept sine, 1 the worst line at each test
// sine) and the IMD tab ("iview": 0 SMPTE, 1 CCIF, 2 DFD, 3 the multitone).
CurvePlan planAliasingChart (const ChartInput& input, bool imdTab);
} // namespace trelka::plugin
