#pragma once

#include "engine/Device.h"

#include <vector>

namespace trelka
{
// Output level and gain of one sine stepped through a range of input levels.
struct StaticCurve
{
    double freqHz = 0.0;
    std::vector<double> inputDb;  // peak level of each step
    std::vector<double> outputDb; // level of the sine with the measured RMS
    std::vector<double> gainDb;
};

// A compressor model fitted to a static curve.
struct CompressionFit
{
    bool found = false;      // a compressed region was found and fitted
    double thresholdDb = 0.0;
    double ratio = 1.0;      // 1 / slope, 1/0.999 … 100
    double kneeDb = 0.0;
    double makeupDb = 0.0;   // the gain at low levels
};

// Steps from fromDb to toDb by stepDb (at least 0.1 dB); each step settles for settleSeconds and is
// then measured over the whole periods that fit in about 0.2 s. The phase runs on across steps and
// each step ramps to its level over 1 ms.
StaticCurve measureStaticCurve (Device& device, double freqHz, double fromDb, double toDb, double stepDb,
                                double settleSeconds, int channel);

// Low-level gain from the quietest quarter of the curve; a line through the points more than 3 dB
// below it gives ratio and threshold, and the gain the curve has at the threshold gives the knee.
CompressionFit fitCompression (const StaticCurve& curve);
} // namespace trelka
