#pragma once

#include "engine/EssPlan.h"

#include <complex>
#include <vector>

namespace trelka::detail
{
// What each harmonic's window holds that no harmonic makes. A harmonic's response is compact
// around its own arrival; a product folded back from above Nyquist is not synchronized with the
// sweep, so the deconvolution smears it across the windows, and where it falls into a window it
// reads as that harmonic. Per order k from 2 (index k; 0 and 1 empty), per bin of its response:
// the level, relative to the input as the order's response is, of what its window holds away from
// the harmonic's arrival beyond what the device's noise at rest, the float arithmetic and the
// sweep's own leakage from orders 1, k - 1, k and k + 1 and, when `linearOnly` is not empty, what
// the device's own linear response leaves there (linearDeviceResponse) explain, where that stands
// 10 dB above them; 0 elsewhere and above limitHz. Of a device `withoutMemory` (neither ringing
// nor moving by itself), the orders' leakage is also taken as they leak rising with the sweep's
// fade-in as their own powers of the input, where that is more.
std::vector<std::vector<double>> foldedLevels (const EssPlan& plan, const std::vector<double>& deconvolved, long delay,
                                               const std::vector<std::vector<std::complex<double>>>& responses,
                                               const std::vector<double>& recording, double limitHz,
                                               const std::vector<double>& linearOnly, bool withoutMemory);
} // namespace trelka::detail
