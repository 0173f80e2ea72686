#pragma once

#include "engine/SineAnalysis.h"

#include <vector>

namespace trelka
{
// Stepped-sine THD against frequency or level: one entry per measured point, in measuring order.
struct ThdSweep
{
    std::vector<double> x; // frequency (Hz) or level (dB) of each point
    std::vector<double> thdDb; // NaN where aliased harmonics could hold 1 % of its power (thdAliased)
    std::vector<bool> thdAliased;
    std::vector<double> gainDb;
    std::vector<double> worstSpurDb;
    std::vector<double> noiseDb;
    // Rows H2 … H5 (dBc per point, NaN where the analysis has no such harmonic or it is aliased);
    // empty until the first point.
    std::vector<std::vector<double>> harmonicDbc;
    // Rows H2 … H5: where a harmonic is aliased, what its band held (dBc), no more than the folded
    // line that reaches it can be; NaN elsewhere.
    std::vector<std::vector<double>> foldedDbc;
};

// Every frequency is moved up by the factor 1.00213, off the simple fractions of the sample rate
// whose periodic float rounding would land on the harmonics; entries that then reach 0.45 of the
// sample rate are skipped.
ThdSweep measureThdAgainstFrequency (Device& device, const std::vector<double>& frequencies, double levelDb, int channel);

ThdSweep measureThdAgainstLevel (Device& device, double freqHz, const std::vector<double>& levelsDb, int channel);

void addThdPoint (ThdSweep& sweep, double x, const SineAnalysis& analysis);

// The nominal third-octave frequencies from 10 Hz to 20 kHz between the bounds (each widened by 0.1 %).
std::vector<double> thirdOctaveFrequencies (double lowHz, double highHz);
} // namespace trelka
