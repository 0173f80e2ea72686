#pragma once

#include "engine/EssPlan.h"

#include <vector>

namespace trelka::detail
{
// How far after its peak the device's linear response rings, in samples, from its ring-out (where
// it has fallen 60 dB): twice that and 5 ms, or the whole room where that is no shorter.
inline constexpr double ringMarginSeconds = 0.005;
long ownRingSamples (long room, double ringOutSeconds, double sampleRate);

// The deconvolved response a linear device would give whose response is the linear part of
// `deconvolved` (its peak at `peak`, as long as it rings: ownRingSamples), played the same
// stimulus and recorded for `recorded` samples: what the device's own linear response leaves in every window. A response that rings
// past the end of the recording is cut there, and the cut, deconvolved, spreads over the whole of
// the response, the harmonics' windows too; where the ring is longer than the room the
// deconvolution leaves after it, its end comes round into them as well. Either reads as
// harmonics of a device that makes none.
std::vector<double> linearDeviceResponse (const EssPlan& plan, const std::vector<double>& deconvolved, long peak, size_t recorded,
                                         double ringOutSeconds);
} // namespace trelka::detail
