#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace trelka
{
// A sample that is not a number or is infinite: one of them makes every sum it enters, and so
// every figure taken from the audio, NaN or infinite too.
struct NonFiniteSample
{
    bool found = false;
    int channel = 0;
    int index = 0;
    float value = 0.0f;
};

// The earliest such sample of the buffer (the lower channel where two share a position); not
// found when every sample is a number.
NonFiniteSample firstNonFinite (const juce::AudioBuffer<float>& audio);

// Where it is, for a sentence: "a NaN in the left channel at sample 100000 (2.083 s)", "an
// infinity in the right channel ...", "a negative infinity in channel 3 ...".
juce::String nonFiniteText (const NonFiniteSample& sample, double sampleRate);
} // namespace trelka
