#pragma once

#include "engine/Levels.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace trelka
{
// What is left of render A after render B, lined up in time and optionally in level, is
// subtracted from it.
struct NullTest
{
    bool ran = false;                 // false: nothing below was measured, and `notRun` says why
    juce::String notRun;              // "too short for a null test: 1000 samples, at least 1024", "no null
                                      // test: B's render holds a NaN in the left channel at sample 96000 (2.000 s)"
    int lag = 0;                      // the residual pairs A[n] with B[n − lag]; negative when B is late
    bool aligned = false;             // false when no lag lines B up with A (see nullTest): lag and gain
                                      // are then no alignment's
    double gainDb = 0.0;              // gain applied to B
    double residualDb = noLevelDb;    // residual energy over A's energy, both channels
    double residualPeakDbfs = noLevelDb;
    juce::AudioBuffer<float> residual; // A − gain × B shifted by lag, two channels
};

// The fewest frames in common a null test compares.
inline constexpr int nullTestMinimumFrames = 1024;

// Needs two channels in each buffer, at least nullTestMinimumFrames in common and no sample that
// is NaN or infinite; otherwise it does not run, and says why.
// The lag is searched within 4096 samples of `expectedLag`: the lag the delays of A and B, where
// they are known, give. The best lag found is an alignment only when B, so shifted and matched
// in gain, takes at least a quarter of A's energy away (a correlation of 0.5 or more): the best
// of lags that all miss, as for a delay longer than the search, lines nothing up.
NullTest nullTest (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, double sampleRate,
                   bool matchGain, int expectedLag = 0);
} // namespace trelka
