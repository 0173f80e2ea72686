#pragma once

#include "engine/Device.h"
#include "engine/Levels.h"

#include <vector>

namespace trelka
{
// The bench's test sine, Hz: a prime, so no common sample rate holds a whole number of its
// periods in a short span and the sine meets many different sample values.
inline constexpr double testSineHz = 997.0;

struct SineSettings
{
    double freqHz = 1000.0;
    double levelDb = 0.0;      // peak level of the stimulus, 0 dB = full-scale sine
    double settleSeconds = 0.5;
    int fftSize = 65536;       // raised to at least 4096 and to a power of two
    int maxHarmonic = 400;
    double kaiserBeta = 20.0;
};

// One harmonic of a sine analysis; an intermodulation product has the same fields.
struct Harmonic
{
    int order = 0;
    double hz = 0.0;
    double relativeDb = noLevelDb; // dBc
    double levelDb = noLevelDb;
    // A product folded back from above Nyquist (or another the analysis does not read) can stand
    // within reach of this one's frequency, 20 dB or less under its reading: the levels are what
    // the band holds, no more than the product can be, and not its own.
    bool aliased = false;
};

struct SineAnalysis
{
    double freqHz = 0.0;
    double levelDb = 0.0;
    double fundamentalDb = noLevelDb;
    double gainDb = 0.0;
    double thdPercent = 0.0;
    double thdDb = noLevelDb;   // of the harmonics that are not aliased
    bool thdAliased = false;    // the aliased ones could hold 1 % of THD's power or more
    double thdnPercent = 0.0;
    double thdnDb = noLevelDb;
    double worstSpurDb = noLevelDb; // strongest non-harmonic line, dBc
    double worstSpurHz = 0.0;
    double noiseDb = noLevelDb;  // all non-harmonic content, dBc
    double noiseFloorDb = noLevelDb;
    std::vector<Harmonic> harmonics;
    // A block this many times longer (2 or 4) could read an aliased harmonic away from the folded
    // lines that reach it; 0 where none could.
    int longerBlockMayRead = 0;
    std::vector<double> displayHz;
    std::vector<double> displayDb;
};

// The block length measureSine analyses: at least the settings' fftSize (and 4096), and long enough
// that the harmonics' bands lie clear of the fundamental's and of each other.
int sineBlockLength (const SineSettings& settings, double sampleRate);

// Whether the sine's THD is the float noise of the arithmetic (see isFloatNoise), beside a
// fundamental: no figure of the plug-in's.
bool thdIsFloatNoise (const SineAnalysis& analysis);

// Plays the sine (5 ms raised-cosine fade-in), lets the device settle and analyses the block that
// follows on the chosen output channel; a device with memory settles until its reading holds
// (readSettled). Where a folded line can reach a harmonic, the sine is played again with a block
// two or four times as long, whose finer bins read the harmonic away from the line, unless no
// such block could (up to four times the first in all); what it still reaches stays aliased.
SineAnalysis measureSine (Device& device, const SineSettings& settings, int channel);

// The analysis of one block of a sine's output.
SineAnalysis analyseSine (const std::vector<double>& block, double sampleRate, double freqHz,
                          double levelDb, int maxHarmonic, double kaiserBeta);
} // namespace trelka
