#include "engine/Device.h"

#include <algorithm>

namespace trelka
{
bool Device::prepare (double, int)
{
    return false;
}

double Device::settleAtLeast (double seconds)
{
    return std::max (seconds, ringOutSeconds());
}

juce::AudioBuffer<float> Device::renderAligned (const juce::AudioBuffer<float>& input)
{
    return renderShifted (input, juce::jmax (0, latencySamples()));
}

juce::AudioBuffer<float> Device::renderAlignedToArrival (const juce::AudioBuffer<float>& input)
{
    const auto arrival = juce::roundToInt (std::max (0.0, arrivalSeconds()) * sampleRate());
    return renderShifted (input, juce::jmax (0, latencySamples()) + arrival);
}

juce::AudioBuffer<float> Device::renderShifted (const juce::AudioBuffer<float>& input, int latency)
{
    auto rendered = render (input, latency);
    const auto length = input.getNumSamples();
    // Nothing to take off: the render is the output, without a copy of it.
    if (latency == 0 && rendered.getNumSamples() == length && ! rendered.hasBeenCleared())
        return rendered;

    juce::AudioBuffer<float> aligned (rendered.getNumChannels(), length);

    // A device that returned fewer samples than asked for leaves the rest silent rather than
    // having us read past its buffer. Only that rest is cleared.
    const auto available = rendered.hasBeenCleared() ? 0 : juce::jlimit (0, length, rendered.getNumSamples() - latency);
    if (available == 0)
    {
        aligned.clear();
        return aligned;
    }
    for (int c = 0; c < rendered.getNumChannels(); ++c)
    {
        aligned.copyFrom (c, 0, rendered, c, latency, available);
        aligned.clear (c, available, length - available);
    }

    return aligned;
}

void Device::throwIfCancelled() const
{
    if (job != nullptr && job->isCancelled())
        throw Cancelled();
}
} // namespace trelka
