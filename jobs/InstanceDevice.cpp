#include "jobs/InstanceDevice.h"

#include "hosting/HostedSlot.h"
#include "jobs/CheckSignals.h"

#include <algorithm>

namespace trelka::plugin
{
InstanceDevice::InstanceDevice (juce::AudioPluginInstance& instanceToRender,
                                const trelka::BusLayoutChoice& chosenLayout,
                                double rateToUse,
                                int blockToUse)
    : instance (&instanceToRender),
      layout (chosenLayout),
      rate (rateToUse),
      block (juce::jmax (HostedSlot::minimumChunk, blockToUse)),
      scratch (juce::jmax (2, static_cast<int> (chosenLayout.channels)), block)
{
}

juce::AudioBuffer<float> InstanceDevice::render (const juce::AudioBuffer<float>& input, int extraTail)
{
    const auto inputLength = input.getNumSamples();
    const auto length = inputLength + juce::jmax (0, extraTail);
    juce::AudioBuffer<float> output (2, length);
    output.clear();

    if (! input.hasBeenCleared() && input.getNumChannels() > 0)
        for (int c = 0; c < 2; ++c)
            output.copyFrom (c, 0, input, juce::jmin (c, input.getNumChannels() - 1), 0, inputLength);

    juce::AudioBuffer<float> blockBuffer (2, block);
    for (int start = 0; start < length; start += block)
    {
        throwIfCancelled();
        const auto n = juce::jmin (block, length - start);
        juce::AudioBuffer<float> chunk (blockBuffer.getArrayOfWritePointers(), 2, 0, n);
        for (int c = 0; c < 2; ++c)
            chunk.copyFrom (c, 0, output, c, start, n);
        {
            const PluginCallWatch::Call call (watch);
            trelka::processInstance (*instance, layout, chunk, scratch, midi);
        }
        for (int c = 0; c < 2; ++c)
            output.copyFrom (c, start, chunk, c, 0, n);
    }
    inputPeak = std::max (inputPeak, peakLevelDb (input, 0));
    outputPeak = std::max (outputPeak, peakLevelDb (output, 0));
    return output;
}
} // namespace trelka::plugin
