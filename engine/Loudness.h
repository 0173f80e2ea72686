#pragma once

#include "engine/BiquadCoefficients.h"
#include "engine/Levels.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace trelka
{
// Loudness (ITU-R BS.1770) and peak levels of a whole buffer. The defaults are the record of a
// buffer without samples.
struct Loudness
{
    double integratedLufs = noLevelDb;   // gated: 400 ms blocks every 100 ms, −70 LUFS and 10 LU below
    double shortTermMaxLufs = noLevelDb; // the loudest 3 s window, moved by 100 ms
    double samplePeakDbfs = noLevelDb;
    double truePeakDbtp = noLevelDb;     // 4x oversampled
    double rmsDbfs = noLevelDb;          // mean square of every sample of every channel
    double crestDb = 0.0;             // sample peak − RMS
    double correlation = 1.0;         // channels 0 and 1; 1 for one channel or a silent one
};

// Every channel weighted 1, the samples after the last whole 100 ms count for the peaks, the
// RMS and the correlation only.
Loudness measureLoudness (const juce::AudioBuffer<float>& audio, double sampleRate);

// The two stages of the K-weighting at a sample rate: the high shelf, then the high-pass.
void kWeighting (double sampleRate, BiquadCoefficients& shelf, BiquadCoefficients& highPass);

// 10·log10 of a K-weighted mean square − 0.691; −300 when the mean square is not above 0.
double lufs (double meanSquare);
} // namespace trelka
