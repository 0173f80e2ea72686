/*
 * Searches a buffer channel by channel for its earliest NaN or infinite sample and words that
 * sample's kind and place for a message.
 */
#include "engine/NonFinite.h"

#include <cmath>

namespace trelka
{
NonFiniteSample firstNonFinite (const juce::AudioBuffer<float>& audio)
{
    NonFiniteSample first;
    for (int c = 0; c < audio.getNumChannels(); ++c)
    {
        // Only positions before the earliest found so far can change the answer.
        const auto end = first.found ? first.index : audio.getNumSamples();
        const auto* x = audio.getReadPointer (c);
        // The end is exclusive: after a find at 100 in channel 0, channel 1 is searched from 0 to
        // 99, so a tie keeps the lower channel.
        for (int i = 0; i < end; ++i)
            if (! std::isfinite (x[i]))
            {
                first = { true, c, i, x[i] };
                break;
            }
    }
    return first;
}

juce::String nonFiniteText (const NonFiniteSample& sample, double sampleRate)
{
    // NaN is tested first, as it fails the comparison with 0 and would otherwise be called a
    // negative infinity.
    const auto what = std::isnan (sample.value) ? "a NaN" : sample.value > 0.0f ? "an infinity" : "a negative infinity";
    const auto channel = sample.channel == 0   ? juce::String ("the left channel")
                       : sample.channel == 1 ? juce::String ("the right channel")
                                             : "channel " + juce::String (sample.channel + 1);
    return juce::String (what) + " in " + channel + " at sample " + juce::String (sample.index) + " ("
         + juce::String (sample.index / sampleRate, 3) + " s)";
}
} // namespace trelka
