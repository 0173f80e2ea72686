/*
 * Delays each channel through a ring of fixed length and reports that length as latency, so that a
 * host can compensate for it.
 */
#include "references/DelayReference.h"

#include <algorithm>

namespace trelka
{
DelayReference::DelayReference (const juce::String& spec, int samples)
    : ReferenceProcessor ("delay", "Reference Delay", spec),
      length (std::clamp (samples, 1, maxDelaySamples))
{
    if (length != samples)
        noteClamped ("Delay", samples, length, "samples");
    for (auto& ring : rings)
        ring.assign (static_cast<size_t> (length), 0.0);
    setLatencySamples (length);
}

double DelayReference::processSample (int channel, double x)
{
    auto& ring = rings[channel];
    auto& position = positions[channel];
    // The slot holds the input from length samples ago, so it is read before it is overwritten.
    // With a length of 3, inputs 1, 2, 3, 4 give 0, 0, 0, 1.
    const auto y = ring[position];
    ring[position] = x;
    position = (position + 1) % static_cast<unsigned> (length);
    return y;
}

void DelayReference::resetState()
{
    for (auto& ring : rings)
        std::fill (ring.begin(), ring.end(), 0.0);
    positions[0] = positions[1] = 0;
}
} // namespace trelka
