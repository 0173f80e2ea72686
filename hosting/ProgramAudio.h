#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace trelka::plugin
{
// The program material: the user's audio file as two channels at the processor's rate, at most
// its first 60 seconds. Never changed once published; shared by pointer with the twins and the
// report thread.
struct ProgramAudio
{
    juce::File file;
    juce::AudioBuffer<float> audio;
    double sampleRate = 48000.0;
    double fileSampleRate = 48000.0;
    bool truncated = false;
    int id = 0;
};

// The longest stretch of a file the bench keeps.
inline constexpr double programSeconds = 60.0;

// Two channels of `source` (at `fileRate`) at `rate`: copied sample for sample when the rates
// agree, otherwise through JUCE's 5-point Lagrange interpolator. floor(samples × rate / fileRate)
// samples, at least one.
juce::AudioBuffer<float> convertProgramRate (const juce::AudioBuffer<float>& source, double fileRate, double rate);
} // namespace trelka::plugin
