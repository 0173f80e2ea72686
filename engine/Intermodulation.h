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
    double d2Db = noLevelDb;     // of the second-order products that are not aliased
    double d3Db = noLevelDb;
    // A product of the order (or of either, for the total) is aliased: another product the
    // analysis does not read, folded back from above Nyquist or of a high order, can stand within
    // reach of it, so the figure is not measured.
    bool d2Aliased = false, d3Aliased = false, imdAliased = false;
    std::vector<ImdProduct> products;
    // A block this many times longer (2 or 4) could read an aliased product away from the other
    // products that reach it; 0 where none could.
    int longerBlockMayRead = 0;
    std::vector<double> displayHz;
    std::vector<double> displayDb;
};

// Two-tone intermodulation: SMPTE (60 Hz and 7 kHz at 4:1, sidebands of the upper tone against
// it), CCIF (equal tones 1 kHz apart near the top) or DFD (equal tones 80 Hz apart around a
// centre, products against the sum of both tones). A device with memory settles until its reading
// holds (readSettled). Where another product can reach one it reads, the pair is played again
// with a block two or four times as long, whose finer bins read the product away from the other,
// unless no such block could (up to four times the first in all); what it still reaches stays
// aliased.
Intermodulation measureIntermodulation (Device& device, const ImdSettings& settings, int channel);
} // namespace trelka
