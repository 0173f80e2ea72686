#pragma once

#include "engine/EssPlan.h"

#include <vector>

namespace trelka::detail
{
// The deconvolved response a linear device would give whose response is the linear part of
// `deconvolved` (its peak at `peak`), played the same stimulus and recorded for `recorded`
// samples: what the device's own linear response leaves in every window. A response that rings
// past the end of the recording is cut there, and the cut, deconvolved, spreads over the whole of
// the response, the harmonics' windows too; where the ring is longer than the room the
// deconvolution leaves after it, its end comes round into them as well. Either reads as
// harmonics of a device that makes none. What the room's end holds comes round only from a
// device whose ring (twice its ring-out, where it has fallen 60 dB, and 5 ms) outlasts that room,
// or that rings for half a second or more: a loop fed back rings with its own rounding too, which
// the room's end holds as the windows do. A shorter ring has died long before, and there the
// room's end holds the smear of folded products and the orders above the highest read, which lie
// elsewhere in the windows than a copy of them would.
inline constexpr double ringMarginSeconds = 0.005;
inline constexpr double feedbackRingSeconds = 0.5;
bool comesRound (long room, double ringOutSeconds, double sampleRate);
std::vector<double> linearDeviceResponse (const EssPlan& plan, const std::vector<double>& deconvolved, long peak, size_t recorded,
                                         double ringOutSeconds);
} // namespace trelka::detail
