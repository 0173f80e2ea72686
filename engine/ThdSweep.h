#pragma once

#include "engine/SineAnalysis.h"

#include <vector>

namespace trelka
{
// Stepped-sine THD against frequency or level: one entry per measured point, in measuring order.
struct ThdSweep
{
    // Frequency (Hz) or level (dB) of each point: against frequency, the frequency played, which a
    // point moves a few hertz where the products it does not read would reach its harmonics.
    std::vector<double> x;
    // NaN where aliased harmonics could hold 1 % of its power (thdAliased), where those under the
    // analysis' floor could (thdFloorDb) and where no harmonic lies under Nyquist (thdNoHarmonic).
    std::vector<double> thdDb;
    std::vector<bool> thdAliased;
    std::vector<double> thdFloorDb; // the most THD can be where it lies under the floor; NaN elsewhere
    std::vector<bool> thdNoHarmonic;
    std::vector<double> gainDb;
    std::vector<double> worstSpurDb;
    std::vector<double> noiseDb;
    // Rows H2 … H5 (dBc per point, NaN where the analysis has no such harmonic, it is aliased or
    // it lies under the floor); empty until the first point.
    std::vector<std::vector<double>> harmonicDbc;
    // Rows H2 … H5: where a harmonic is aliased, what its band held (dBc), no more than the folded
    // line that reaches it can be; NaN elsewhere.
    std::vector<std::vector<double>> foldedDbc;
    // Rows H2 … H5: where a harmonic lies under the analysis' floor, the most it can be (dBc); NaN
    // elsewhere.
    std::vector<std::vector<double>> floorDbc;
};

// Every frequency is moved up by the factor 1.00213, off the simple fractions of the sample rate
// whose periodic float rounding would land on the harmonics; entries that then reach 0.45 of the
// sample rate are skipped. A point whose harmonics a product it does not read could reach is
// played again up to 0.5 % away, where none does.
ThdSweep measureThdAgainstFrequency (Device& device, const std::vector<double>& frequencies, double levelDb, int channel);

ThdSweep measureThdAgainstLevel (Device& device, double freqHz, const std::vector<double>& levelsDb, int channel);

void addThdPoint (ThdSweep& sweep, double x, const SineAnalysis& analysis);

// The lowest x of a point with no harmonic under Nyquist; NaN where every point has one.
double firstWithoutHarmonic (const ThdSweep& sweep);

// The nominal third-octave frequencies from 10 Hz to 20 kHz between the bounds (each widened by 0.1 %).
std::vector<double> thirdOctaveFrequencies (double lowHz, double highHz);
} // namespace trelka
