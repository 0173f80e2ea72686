#pragma once

#include "engine/EssPlan.h"

#include <complex>
#include <vector>

namespace trelka::detail
{
// The linear response at every bin of the window it was read over, relative to the input.
struct LinearReading
{
    std::vector<std::complex<double>> response; // 0 where the ideal device's lies under its threshold
    std::vector<double> delaySeconds;           // group delay at each bin, beyond the ideal device's
    double binHz = 0.0;
    // The response at the plan's own bins (harmonicFftSize), which the harmonics are read against.
    std::vector<std::complex<double>> atPlanBins;
    double windowSeconds = 0.0; // kept after the peak
    // How long after the peak the response rings, s: eight times its delay at every resonance (a bin
    // within 60 dB of the response's top, 40 dB above what the device's noise and the smear of its
    // folded products make of it, and 3 dB above the bins its width away; its ring, decaying by e
    // over its delay at its peak, has then fallen 70 dB), before the last 30 % of a window, where it
    // tapers. A window shorter than that cuts the ring short.
    double wantedSeconds = 0.0;
    // The response still changed at the finest bins, or when it could not be read over as long a
    // window as it wanted: what rings longer or is narrower reads shallower than it is.
    bool stillChanging = false;
    // Read at the arrival alone: per bin, relative to the input, the most that the products folded
    // back from above Nyquist beside the arrival reach within the neighbouring frequencies their
    // crossing of it spans, which they may add to the response there. Empty otherwise.
    std::vector<double> foldedNear;
};

// The linear response of the deconvolved response `h` (its peak at `peak`) of `recording`, over
// the plan's window (its tail). Refined, at bins fine enough for its narrowest feature: bins wider
// than a notch step over its bottom, so they are halved until the response read between the wider
// bins (as the bins are read everywhere, level, phase and delay each straight between two) agrees
// with the finer ones at every bin within 60 dB of the response's top and 40 dB above what the
// device's noise at rest (the silence before the sweep) and the smear of its folded products (what
// stands before its arrival) make of it: within 0.02 dB, 1 degree, 2 % of the delay and 1 ms,
// down to bins of 1/40 Hz, and rid of what the window's rise before the peak cuts of the sweep's
// lower edge's ring. Not refined, at the plan's own bins. A device
// without memory keeps the plan's own bins either way. A refined reading that wants a window
// longer than `replayBeyondSeconds` keeps the plan's own bins too: its sweep is played again with
// a longer tail, and only that take's bins are worth refining. A device that does not ring
// (`deviceRings` false: its output stopped with its input) is read at its arrival alone, in the
// plan's own bins, wherever its noise or the smear of its folded products could move a reading
// over the whole window: all else that window holds is theirs.
LinearReading readLinearResponse (const EssPlan& plan, const std::vector<double>& h, long peak, const std::vector<double>& recording,
                                  double fromHz, double toHz, bool refined, double replayBeyondSeconds, bool deviceRings);
} // namespace trelka::detail
