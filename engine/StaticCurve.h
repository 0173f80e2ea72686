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
    // The whole curve is compressed, so the threshold is at or below thresholdDb (the lowest level
    // measured) and makeupDb is the gain there, the least the make-up can be; the knee is unknown (0).
    bool compressedThroughout = false;
    bool ratioOrMore = false; // the slope was under 0.01: the ratio is 100 or more
    // How far the gain falls under the quietest step's, at most, and the input level where it
    // falls furthest; 0 and the quietest level where it stays level with it (within 0.25 dB). A
    // curve that compresses too little for a fit still says how much it compresses.
    double fallDb = 0.0;
    double fallAtDb = 0.0;
};

// Steps from fromDb to toDb by stepDb (at least 0.1 dB); each step settles for settleSeconds, or
// longer until its gain has stopped moving, and is then measured over the whole periods that fit
// in about 0.2 s. The phase runs on across steps and each step ramps to its level over 1 ms.
StaticCurve measureStaticCurve (Device& device, double freqHz, double fromDb, double toDb, double stepDb,
                                double settleSeconds, int channel);

// Low-level gain from the uncompressed part of the curve (its gains level with the quietest step's);
// a line through the points more than 3 dB below it gives ratio and threshold, and the gain the
// curve has at the threshold gives the knee. A line that reaches down to the quietest step means
// the whole curve is compressed: the threshold lies at or below it and is not invented. The fall
// of the gain is read whether or not a fit is found.
CompressionFit fitCompression (const StaticCurve& curve);
} // namespace trelka
