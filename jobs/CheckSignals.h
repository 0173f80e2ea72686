#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <limits>

namespace trelka::plugin
{
// Two channels of uniform noise in ±amplitude: channel 0 first, then channel 1, from one
// generator with this seed, so a seed always gives the same noise.
juce::AudioBuffer<float> makeNoise (int samples, double amplitude, std::int32_t seed);

// The largest sample difference over the channels and samples both buffers have, in dB; −300
// when there is none. A difference that is not finite counts as 1e9 (180 dB).
double maxDifferenceDb (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b);

// No NaN or infinity in any channel from `first` on.
bool allFinite (const juce::AudioBuffer<float>& buffer, int first);

// The largest finite sample magnitude over all channels from `first` up to `end` (the buffer's
// end by default), in dB; −300 when there is none. NaN and infinity are passed over: allFinite
// tells of them.
double peakLevelDb (const juce::AudioBuffer<float>& buffer, int first, int end = std::numeric_limits<int>::max());

// How far below the peak of the input that made it an output's peak may lie and still count as
// signal from the plug-in. A plug-in that works on its input leaves far more of it: −60 dB is a
// quiet but real output, while rounding residue and a silent instrument's leaks lie at −140 dB
// and below.
inline constexpr double signalBelowInputDb = 100.0;

// Whether an output of this peak level holds signal made from an input of that peak level: it
// is not silence and lies less than signalBelowInputDb below the input. A check whose output
// holds none has nothing to judge.
bool holdsSignal (double outputPeakDb, double inputPeakDb);

// Subnormal samples (non-zero with a zero exponent) over all channels.
int countDenormals (const juce::AudioBuffer<float>& buffer);

// "silence" at −299 dB and below, else the level with one decimal and " dB".
juce::String levelText (double db);

// What a difference of two outputs at that level says: "the same, bit for bit" at −299 dB and
// below (no difference at all), else "differ by " and the level ("differ by -120.3 dB").
juce::String differenceText (double db);

// |x[n] − 2 x[n−1] + x[n−2]| of one channel, n ≥ 2.
double secondDifference (const juce::AudioBuffer<float>& buffer, int channel, int n);

// The largest second difference over all channels for n in [max(2, from), min(to, length));
// 0 for an empty range. NaN never raises it.
double peakSecondDifference (const juce::AudioBuffer<float>& buffer, int from, int to);

// How far the sharpest bend of the waveform just after `at` stands above the sharpest bend of
// the undisturbed signal before (60 to 2 ms) and after (40 to 90 ms) it, in dB, not below −300.
double clickLevelDb (const juce::AudioBuffer<float>& buffer, int at, double sampleRate);
} // namespace trelka::plugin
