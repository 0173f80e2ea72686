#pragma once

#include "engine/ThdSweep.h"
#include "report/SectionParts.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace trelka::plugin
{
// The levels of the sweep against level: -48 to 0 dBFS in steps of 2 dB.
std::vector<double> thdLevels();

// The frequencies of the sweep against frequency at a rate: the third-octave ones from 20 Hz up
// to 20 kHz or 0.45 of the rate, whichever is lower.
std::vector<double> thdFrequencies (double sampleRate);

// The sweep as the report gives it, its points measured with sines of `inputsDb` (one level for
// all when it holds one): where no output came, the gain and lines, which would only say the
// output's floor against the input or against nothing, are no level, and THD and harmonics not
// measured (NaN).
trelka::ThdSweep reportedSweep (trelka::ThdSweep sweep, const std::vector<double>& inputsDb);

// A's or B's object under "thd": x, THD, gain, four harmonic rows (H2 to H5, empty ones for a
// sweep without points), worst spur and non-harmonic content; THD and harmonics null where they
// lie under the float noise, and "floatNoiseDb" saying where it lies.
juce::var thdSweepToJson (const trelka::ThdSweep& sweep);

// THD, H2, H3 and the worst non-harmonic line against frequency.
SectionChart thdFrequencyChart (double levelDb, const trelka::ThdSweep& a, const trelka::ThdSweep* b, const juce::String& subtitle);

// THD, H2 and H3, and the gain, against level at one frequency; the x axis runs over `levels`.
std::vector<SectionChart> thdLevelCharts (double freqHz, const std::vector<double>& levels, const trelka::ThdSweep& a,
                                          const trelka::ThdSweep* b, const juce::String& subtitle);

// Every third point of A's sweep against level, with B's gain and THD where B has that point;
// "float noise" for a THD or harmonic under it.
SectionTable thdLevelTable (const trelka::ThdSweep& a, const trelka::ThdSweep* b);
} // namespace trelka::plugin
