#pragma once

#include "engine/Device.h"
#include "engine/Levels.h"

#include <vector>

namespace trelka
{
// What a device puts out when it is given silence.
struct Noise
{
    double rmsDb = noLevelDb; // 20·log10(√2 × RMS): against a full-scale sine, DC included
    double peakDb = noLevelDb;
    double dcDb = noLevelDb;
    double dc = 0.0;        // the mean, linear
    std::vector<double> spectrumHz; // 400 log-spaced frequencies up to 20 kHz or Nyquist
    std::vector<double> spectrumDb; // averaged power without the DC; a full-scale sine in one bin reads 0 dB
};

// Plays 0.2 s of silence to let the device settle, then analyses `seconds` (at least 8192 samples)
// of the output channel, limited to the channels the device has. Cancelled passes through.
Noise measureNoise (Device& device, double seconds, int channel);
} // namespace trelka
