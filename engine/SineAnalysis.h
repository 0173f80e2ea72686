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
    // Above 0: where a product the analysis does not read can reach a harmonic, the sine may be
    // played again at a frequency up to this share of freqHz away, where none reaches.
    double mayMoveShare = 0.0;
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
    // Nothing stands out of the analysis' own floor at the harmonic's place (the noise and the
    // leakage in the bins around it, as one bin holds it): no line of the device's, which lies
    // under floorDb (dBc), the most of the lobe's top read there and that floor.
    bool underFloor = false;
    double floorDb = noLevelDb;
};

struct SineAnalysis
{
    double freqHz = 0.0;
    double levelDb = 0.0;
    double fundamentalDb = noLevelDb;
    double gainDb = 0.0;
    double thdPercent = 0.0;
    // Of the harmonics read as lines of the device's; where thdUnderFloor, the most it can be.
    double thdDb = noLevelDb;
    bool thdAliased = false;    // the aliased ones could hold 1 % of THD's power or more
    // Not aliased, but the harmonics under the analysis' floor could hold 1 % of its power or
    // more: THD lies under thdDb (and thdPercent), the lines read with those floors.
    bool thdUnderFloor = false;
    // No harmonic lies under Nyquist: there is no THD to read.
    bool thdNoHarmonic = false;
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
    // Where a harmonic is aliased and the analysis was allowed to look, the nearest frequency
    // within that share of freqHz whose harmonics no product seen here could reach; 0 where none.
    double movedHzMayRead = 0.0;
    // The device moved by itself while it played (Device::movesOverTime): the figures are one
    // moment's, and the sidebands its movement put beside the sine are left out of the spur, the
    // content that is no harmonic, THD+N and the floor.
    bool moves = false;
    std::vector<double> displayHz;
    std::vector<double> displayDb;
};

// The block length measureSine analyses: at least the settings' fftSize (and 4096), and long enough
// that the harmonics' bands lie clear of the fundamental's and of each other.
int sineBlockLength (const SineSettings& settings, double sampleRate);

// Whether the sine's THD is the float noise of the arithmetic (every harmonic under it), beside a
// fundamental: no figure of the plug-in's.
bool thdIsFloatNoise (const SineAnalysis& analysis);

// Whether the harmonic is a line of the device's: read, not aliased, not under the analysis' floor
// and not the float noise.
bool isReading (const Harmonic& harmonic);

// Plays the sine (5 ms raised-cosine fade-in), lets the device settle and analyses the block that
// follows on the chosen output channel; a device with memory settles until its reading holds
// (readSettled). Where a folded line can reach a harmonic, the sine is played again where the
// settings allow at a frequency moved so that none does (mayMoveShare; the result's freqHz is the
// one played), else or still with a block two or four times as long, whose finer bins read the
// harmonic away from the line, unless no such block could (up to four times the first in all);
// what it still reaches stays aliased.
SineAnalysis measureSine (Device& device, const SineSettings& settings, int channel);

// The analysis of one block of a sine's output. A harmonic is a line of the device's when it lies
// above the float noise of the arithmetic (judged against the louder of the sine played at
// levelDb and its answer), clear of the analysis' floor around it and of the products a folded
// line could bring; its level is its band's less the floor's share of it. With moveShare above 0, movedHzMayRead says where an aliased one could be read.
// `moving`: the device moves by itself, and the sidebands beside the sine are its movement's.
SineAnalysis analyseSine (const std::vector<double>& block, double sampleRate, double freqHz,
                          double levelDb, int maxHarmonic, double kaiserBeta, double moveShare = 0.0,
                          bool moving = false);
} // namespace trelka
