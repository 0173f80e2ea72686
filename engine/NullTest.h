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
    double gainDb = 0.0;              // gain applied to B
    double residualDb = noLevelDb;    // residual energy over A's energy, both channels
    double residualPeakDbfs = noLevelDb;
    juce::AudioBuffer<float> residual; // A − gain × B shifted by lag, two channels
};

// Needs two channels in each buffer and at least 1024 frames in common; otherwise the defaults.
NullTest nullTest (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, double sampleRate,
                   bool matchGain);
} // namespace trelka
