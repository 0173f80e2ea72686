/*
 * Renders through the inner device, then overwrites the first two channels with half their sum and
 * half their difference; further channels stay as rendered.
 */
#include "engine/MidSideDevice.h"

namespace trelka
{
MidSideDevice::MidSideDevice (Device& innerDevice)
    : inner (innerDevice)
{
}

juce::AudioBuffer<float> MidSideDevice::render (const juce::AudioBuffer<float>& input, int extraTail)
{
    auto output = inner.render (input, extraTail);
    if (output.getNumChannels() < 2 || output.hasBeenCleared())
        return output;

    auto* left = output.getWritePointer (0);
    auto* right = output.getWritePointer (1);
    for (int i = 0; i < output.getNumSamples(); ++i)
    {
        // Both samples are read before either write, since left[i] is replaced before the
        // difference is taken.
        const auto l = left[i];
        const auto r = right[i];
        left[i] = (l + r) * 0.5f;
        right[i] = (l - r) * 0.5f;
    }
    return output;
}
} // namespace trelka
