#pragma once

#include "engine/Intermodulation.h"
#include "engine/Multitone.h"
#include "report/SectionParts.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace trelka::plugin
{
// The two-tone tests, in the order the section runs them.
inline const juce::StringArray imdKinds { "smpte", "ccif", "dfd" };

// A's or B's object under one kind of "imd": the product levels and the tones played.
juce::var imdToJson (const trelka::Intermodulation& result);

// The output spectrum of one two-tone test; the DFD title names A's tones.
SectionChart imdChart (const juce::String& kind, double levelDb, double sampleRate, const trelka::Intermodulation& a,
                       const trelka::Intermodulation* b, const juce::String& subtitle);

// A's products of one test, with B's at the same position in its own list, then the total.
std::vector<juce::StringArray> imdRows (const juce::String& kind, const trelka::Intermodulation& a,
                                        const trelka::Intermodulation* b);

// A's tones and what lies between them for A and B; B's tones are not drawn.
SectionChart multitoneChart (double levelDb, double sampleRate, const trelka::MultitoneAnalysis& a,
                             const trelka::MultitoneAnalysis* b, const juce::String& subtitle);

// The row of the multitone: distortion and noise between the tones of A and B.
juce::StringArray multitoneRow (const trelka::MultitoneAnalysis& a, const trelka::MultitoneAnalysis* b);

// The header of the section's table.
juce::StringArray imdTableHeader (bool withB);
} // namespace trelka::plugin
