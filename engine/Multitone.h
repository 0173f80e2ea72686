#pragma once

#include "engine/Device.h"
#include "engine/Levels.h"

#include <vector>

namespace trelka
{
// One period of many sines on odd FFT bins, log-spaced from 20 Hz up to 20 kHz (or 0.45 of the
// sample rate), with phases chosen for a low crest factor. Made once and measured on several
// devices.
struct Multitone
{
    int fftSize = 0;        // period length N
    double sampleRate = 0.0;
    double levelDb = 0.0;   // peak of the period
    std::vector<int> bins;  // odd, strictly ascending
    std::vector<double> period;
    double crestDb = 0.0;
};

struct MultitoneAnalysis
{
    int toneCount = 0;
    int fftSize = 0;
    double levelDb = 0.0;
    double crestDb = 0.0;
    double tdnDb = noLevelDb;  // power outside the tone bins (DC excluded) against the tones' power
    double tdnPercent = 0.0;
    std::vector<double> toneHz;
    std::vector<double> toneDb;
    std::vector<double> toneGainDb;
    std::vector<double> displayHz; // 400 points from 10 Hz to half the sample rate
    std::vector<double> displayDb; // distortion and noise, tones and DC removed
};

// The same arguments always give the same signal.
Multitone makeMultitone (double sampleRate, int fftSize, int tones, double levelDb);

// Plays whole periods (10 ms fade-in) for at least settleSeconds and analyses the period after; a
// device with memory settles until its reading holds (readSettled).
MultitoneAnalysis measureMultitone (Device& device, const Multitone& multitone, double settleSeconds, int channel);

// The analysis of one captured period: a rectangular FFT of exactly the period puts every tone
// on its own bin, so everything in the other bins is distortion and noise.
MultitoneAnalysis analyseMultitone (const Multitone& multitone, const std::vector<double>& capturedPeriod);
} // namespace trelka
