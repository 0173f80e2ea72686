/*
 * Adds to each input sample the output from delay samples ago, scaled by feedback, and stores the
 * sum in the channel's ring for the next pass. The delay is fixed at construction, while the decay
 * time can change and only alters feedback.
 */
#include "references/CombReference.h"

#include <algorithm>
#include <cmath>

namespace trelka
{
CombReference::CombReference (const juce::String& spec, double rt60Seconds, int delaySamples)
    : ReferenceProcessor ("comb", "Reference Decay", spec),
      delay (std::clamp (delaySamples, 1, maxDelaySamples))
{
    if (delay != delaySamples)
        noteClamped ("Delay", delaySamples, delay, "samples");
    rt60Parameter = addReferenceParameter ("rt60", "Decay", "s", { 0.05f, 10.0f, 0.0f, 0.4f }, static_cast<float> (rt60Seconds));
    for (auto& ring : rings)
        ring.assign (static_cast<size_t> (delay), 0.0);
}

double CombReference::getTailLengthSeconds() const
{
    // At 1.5 times the 60 dB decay time the echoes have fallen by 90 dB.
    return 1.5 * rt60Parameter->getPlainValue();
}

double CombReference::processSample (int channel, double x)
{
    auto& ring = rings[channel];
    auto& position = positions[channel];
    // This slot was written delay samples ago, so it must be read before the next line overwrites
    // it.
    const auto v = feedback * ring[static_cast<size_t> (position)] + x;
    ring[static_cast<size_t> (position)] = v;
    position = (position + 1) % delay;
    return v;
}

void CombReference::resetState()
{
    for (auto& ring : rings)
        std::fill (ring.begin(), ring.end(), 0.0);
    positions[0] = positions[1] = 0;
}

void CombReference::prepareState (double, int)
{
    updateParameters();
}

void CombReference::updateParameters()
{
    // Each pass round the loop takes D samples and loses 60 dB · D / (rt60 · rate).
    const auto rt60 = std::max (0.01, static_cast<double> (rt60Parameter->getPlainValue()));
    // With a delay of 241, an rt60 of 1 s and 48 kHz, feedback is about 0.966, and the 199 passes
    // in a second multiply to about 0.001.
    feedback = std::pow (10.0, -3.0 * delay / (rt60 * sampleRate));
}
} // namespace trelka
