/*
 * Hands the input back as stereo, sample for sample, keeping nothing between renders.
 */
#include "engine/IdentityDevice.h"

namespace trelka
{
IdentityDevice::IdentityDevice (double rateToUse, int blockToUse)
    : rate (rateToUse), block (blockToUse)
{
}

juce::AudioBuffer<float> IdentityDevice::render (const juce::AudioBuffer<float>& input, int extraTail)
{
    const auto length = input.getNumSamples();
    juce::AudioBuffer<float> output (2, length + juce::jmax (0, extraTail));
    // A new buffer's samples start undefined, and the copy below never writes the tail.
    output.clear();

    // Mono input feeds both outputs; channels past the second are dropped.
    const auto inputChannels = input.getNumChannels();
    if (inputChannels > 0 && length > 0)
        for (int c = 0; c < 2; ++c)
            output.copyFrom (c, 0, input, juce::jmin (c, inputChannels - 1), 0, length);

    return output;
}
} // namespace trelka
