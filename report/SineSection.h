#pragma once

#include "engine/SineAnalysis.h"
#include "report/SectionParts.h"

#include <juce_core/juce_core.h>

namespace trelka::plugin
{
// The section's title: "Sine 997Hz at -12 dBFS".
juce::String sineSectionTitle (double freqHz, double levelDb);

// The output spectra of A and B; the x axis ends at half of A's rate.
SectionChart sineChart (double freqHz, double levelDb, double sampleRate, const trelka::SineAnalysis& a,
                        const trelka::SineAnalysis* b, const juce::String& subtitle);

// The analysis as the report gives it: with no output, the gain, THD+N and lines are no level
// and THD, harmonics and percentages not measured (NaN), and a worst line that is none has no
// frequency.
trelka::SineAnalysis reportedSine (trelka::SineAnalysis analysis);

// One row of the summary table: output level, gain, THD, THD+N, worst spur and noise floor; a
// THD under the float noise reads "float noise" in both of its cells.
juce::StringArray sineTableRow (const juce::String& label, const trelka::SineAnalysis& analysis);

// The summary table: A's row and, with B, B's.
SectionTable sineSummaryTable (const trelka::SineAnalysis& a, const trelka::SineAnalysis* b);

// A's first nine harmonics, B's beside them by position in its own list; "float noise" for one
// under it.
SectionTable sineHarmonicsTable (const trelka::SineAnalysis& a, const trelka::SineAnalysis* b);

// A's or B's object under "sine": THD and harmonics null where they lie under the float noise,
// and "floatNoiseDb" saying where it lies.
juce::var sineToJson (const trelka::SineAnalysis& analysis);
} // namespace trelka::plugin
