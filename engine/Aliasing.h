#pragma once

#include "engine/Device.h"

#include <vector>

namespace trelka
{
struct AliasingSettings
{
    double levelDb = -6.0;
    double sweepSeconds = 10.0;
    bool sweep = true;                // render the spectrogram of the sweep
    int overlap = 4;                  // frames per FFT length
    std::vector<double> frequencies;  // test sines; empty = no table
    double settleSeconds = 0.25;
    int fftSize = 0;                  // block of each sine; below 1: about 0.65 s
};

// What a device produces that is not harmonically related to its input: a spectrogram of a sweep
// up to 0.475 of the sample rate, and per test sine its worst and total non-harmonic content.
struct Aliasing
{
    std::vector<std::vector<float>> frames; // per frame, dB of bins 0 … M/2, never below −200
    double seconds = 0.0;                   // length of the sweep stimulus, 0 without one
    double nyquistHz = 0.0;
    double levelDb = 0.0;
    std::vector<double> lineHz;
    std::vector<double> lineWorstDb;
    std::vector<double> lineWorstHz;
    std::vector<double> lineTotalDb;
};

Aliasing measureAliasing (Device& device, const AliasingSettings& settings, int channel);

// The spectrogram and, for a non-empty list, the table of sines in one call.
Aliasing measureAliasingSweep (Device& device, double levelDb, double seconds,
                               const std::vector<double>& frequencies, int channel);

// The test tones: 6 for a quick look, 12 for the full table.
std::vector<double> aliasingFrequencies (bool quick);
} // namespace trelka
