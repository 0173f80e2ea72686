/*
 * Copies a mono stimulus into every channel of a float buffer, renders it through one of three
 * device calls and reads single channels back as doubles. channelSlice picks its channel through
 * clampedChannel, so a choice out of range reads the nearest existing one.
 */
#include "engine/StimulusRender.h"

#include <algorithm>

namespace trelka
{
namespace
{
juce::AudioBuffer<float> stimulusBuffer (const Device& device, const std::vector<double>& stimulus, int from = 0)
{
    const auto length = std::max (0, static_cast<int> (stimulus.size()) - from);
    juce::AudioBuffer<float> input (std::max (1, device.numChannels()), length);
    for (int c = 0; c < input.getNumChannels(); ++c)
    {
        auto* samples = input.getWritePointer (c);
        for (int i = 0; i < length; ++i)
            samples[i] = static_cast<float> (stimulus[(size_t) (from + i)]);
    }
    return input;
}
} // namespace

juce::AudioBuffer<float> renderStimulus (Device& device, const std::vector<double>& stimulus)
{
    return device.renderAligned (stimulusBuffer (device, stimulus));
}

juce::AudioBuffer<float> renderStimulusOn (Device& device, const std::vector<double>& stimulus, int from)
{
    return device.renderOn (stimulusBuffer (device, stimulus, from));
}

juce::AudioBuffer<float> renderStimulusToArrival (Device& device, const std::vector<double>& stimulus)
{
    return device.renderAlignedToArrival (stimulusBuffer (device, stimulus));
}

int clampedChannel (const juce::AudioBuffer<float>& buffer, int channel)
{
    // The inner max keeps the upper bound at 0 for a buffer without channels, since std::clamp
    // needs its bounds in order.
    return std::clamp (channel, 0, std::max (0, buffer.getNumChannels() - 1));
}

std::vector<double> channelSlice (const juce::AudioBuffer<float>& buffer, int channel, int start, int count)
{
    std::vector<double> slice ((size_t) std::max (0, count), 0.0);
    if (buffer.getNumChannels() == 0)
        return slice;

    const auto* samples = buffer.getReadPointer (clampedChannel (buffer, channel));
    const auto available = std::min (count, buffer.getNumSamples() - start);
    // With start -3, count 8 and a buffer of 4 samples, available is 7 and i runs from 3 to 6:
    // slots 0 to 2 and 7 keep their zeros.
    for (int i = std::max (0, -start); i < available; ++i)
        slice[(size_t) i] = samples[start + i];
    return slice;
}
} // namespace trelka
