#pragma once

#include "engine/FrequencyResponse.h"
#include "report/SectionParts.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace trelka::plugin
{
// The fundamental frequencies of the harmonics table, Hz.
inline const std::vector<double> harmonicsTableFrequencies { 50, 100, 300, 1000, 3000, 5000, 8000 };

// A's or B's object in a level's entry of "harmonics": readings under the float noise are null,
// and "floatNoiseDb" says where it lies.
juce::var harmonicsToJson (const trelka::FrequencyResponse& response);

// The harmonic levels and the Hammerstein branches at one level: A's orders solid and named,
// B's dashed beside them for the orders B has, and a note of what aliasing left out of either.
// No reading under the float noise is drawn, and a slot whose every reading lies there says so.
// `subtitle` is the section's common one.
std::vector<SectionChart> harmonicsLevelCharts (double levelDb, const trelka::FrequencyResponse& a,
                                                const trelka::FrequencyResponse* b, const juce::String& subtitle);

// The chart that gathers the THD curves of every level, still without curves; its title says the
// orders a THD counts up to `highestOrder`.
PlotSpec harmonicsThdPlot (const juce::String& subtitle, int highestOrder);

// Adds level number `position`'s THD curves to that chart: A solid, B dashed, in one colour;
// each slot whose THD is all float noise says so in a note.
void addHarmonicsThdLevel (PlotSpec& chart, int position, double levelDb, const trelka::FrequencyResponse& a,
                           const trelka::FrequencyResponse* b);

// The header of the table: the orders 2 up to the smaller of the highest order asked and 4, then
// the THD of A (and B), named with the orders it counts.
juce::StringArray harmonicsTableHeader (int highestOrder, bool withB);

// One level's rows: A's orders up to the smaller of its own highest and 4, A's THD, B's THD;
// "aliased" where aliasing left a reading out, "float noise" under the float noise.
std::vector<juce::StringArray> harmonicsTableRows (double levelDb, const trelka::FrequencyResponse& a,
                                                   const trelka::FrequencyResponse* b);
} // namespace trelka::plugin
