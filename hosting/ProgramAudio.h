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
    int fileChannels = 2; // a file of one channel plays it on both
    bool truncated = false;
    int id = 0;
};

// The longest stretch of a file the bench keeps.
inline constexpr double programSeconds = 60.0;

// Two channels of `source` (at `fileRate`) at `rate`: copied sample for sample when the rates
// agree, otherwise through libsoxr's band-limited, linear-phase resampler at its high-quality
// setting with its steep filter, lined up in time with the source. floor(samples × rate / fileRate) samples, at least
// one. Throws std::runtime_error with the resampler's reason when it fails.
juce::AudioBuffer<float> convertProgramRate (const juce::AudioBuffer<float>& source, double fileRate, double rate);

// Whether the file's rate was converted to play it.
bool wasConverted (const ProgramAudio& program);

// What was done to the file to play it, in lower case: "converted from 44.1 kHz to 48 kHz" and
// "mono, played on both channels", joined by "; "; empty when it plays as it is.
juce::String programPlayedText (const ProgramAudio& program);
} // namespace trelka::plugin
