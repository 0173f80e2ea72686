#pragma once

#include "engine/Device.h"
#include "engine/Levels.h"
#include "engine/SineAnalysis.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace trelka
{
struct ImdSettings
{
    juce::String kind = "smpte";  // "smpte", "ccif" or "dfd" in any case; anything else is SMPTE
    double levelDb = -6.0;        // peak of the two tones together
    double centreHz = 12000.0;    // DFD only
    double settleSeconds = 0.5;
    double analysisSeconds = 1.3; // rounded up to a power of two of samples
};

// One distortion product, with a harmonic's fields: its order, frequency, level against the
// reference amplitude and own level.
using ImdProduct = Harmonic;

struct Intermodulation
{
    juce::String kind;
    double levelDb = 0.0;
    double imdPercent = 0.0;
    double imdDb = noLevelDb;
    double f1Hz = 0.0;
    double f2Hz = 0.0;
    double d2Db = noLevelDb;
    double d3Db = noLevelDb;
    std::vector<ImdProduct> products;
    std::vector<double> displayHz;
    std::vector<double> displayDb;
};

// Two-tone intermodulation: SMPTE (60 Hz and 7 kHz at 4:1, sidebands of the upper tone against
// it), CCIF (equal tones 1 kHz apart near the top) or DFD (equal tones 80 Hz apart around a
// centre, products against the sum of both tones). A device with memory settles until its reading
// holds (readSettled).
Intermodulation measureIntermodulation (Device& device, const ImdSettings& settings, int channel);
} // namespace trelka
