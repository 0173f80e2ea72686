#pragma once

#include "engine/Levels.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace trelka
{
// What is left of render A after render B, lined up in time and optionally in level, is
// subtracted from it.
struct NullTest
{
    int lag = 0;                      // the residual pairs A[n] with B[n − lag]; negative when B is late
    bool aligned = true;              // false when no lag lines B up with A (see nullTest)
    double gainDb = 0.0;              // gain applied to B
    double residualDb = noLevelDb;    // residual energy over A's energy, both channels
    double residualPeakDbfs = noLevelDb;
    juce::AudioBuffer<float> residual; // A − gain × B shifted by lag, two channels
};

// Needs two channels in each buffer and at least 1024 frames in common; otherwise the defaults.
// The lag is searched within 4096 samples of `expectedLag`: the lag the delays of A and B, where
// they are known, give. The best lag found is an alignment only when B, so shifted and matched
// in gain, takes at least a quarter of A's energy away (a correlation of 0.5 or more): the best
// of lags that all miss, as for a delay longer than the search, lines nothing up.
NullTest nullTest (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, double sampleRate,
                   bool matchGain, int expectedLag = 0);
} // namespace trelka
