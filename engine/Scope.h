#pragma once

#include "engine/Device.h"

#include <vector>

namespace trelka
{
// Settled waveforms of a sine at several levels: the last period of input and output per level
// (for X-Y transfer views) and the last three periods at the middle level (for a waveform view).
struct Scope
{
    double freqHz = 0.0;
    std::vector<double> levelsDb;
    std::vector<std::vector<double>> inputs;
    std::vector<std::vector<double>> outputs;
    std::vector<double> scopeMs;
    std::vector<double> scopeIn;
    std::vector<double> scopeOut;
    double scopeLevelDb = 0.0;
};

// Each level plays 0.3 s (or the device's ring-out) plus four periods of the sine, without a
// fade; the sine rises through zero where the three periods kept begin, on every device.
Scope measureScope (Device& device, double freqHz, const std::vector<double>& levelsDb, int channel);
} // namespace trelka
