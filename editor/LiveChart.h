#pragma once

#include "editor/CurvePlan.h"

namespace trelka::plugin
{
// The LIVE tab ("lview"): what slot A does to the audio passing through it, from the live
// analyser's latest snapshot: 0 the spectra in and out, 1 the gain against frequency, 2 the
// loudness over the last 30 s, 3 the gain over the last 10 s, 4 the output's stereo figure.
CurvePlan planLiveChart (const ChartInput& input);

// What every LIVE view says while it has nothing to draw and no audio comes in.
inline constexpr const char* liveNoInputText = "No input: play something through the Trelka to see what A does to it";

// Whether no audio came in over the gain history's 10 s (every step below its gate), or none was
// analysed yet. Null for no snapshot.
bool liveHasNoInput (const LiveAnalyser::Snapshot* snapshot);
} // namespace trelka::plugin
