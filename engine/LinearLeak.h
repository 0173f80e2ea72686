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
// harmonics of a device that makes none.
std::vector<double> linearDeviceResponse (const EssPlan& plan, const std::vector<double>& deconvolved, long peak, size_t recorded);
} // namespace trelka::detail
