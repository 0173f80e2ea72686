#pragma once

#include "engine/Aliasing.h"
#include "report/SectionParts.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace trelka::plugin
{
// The spectrogram of one device's sweep, `label` "A" or "B", under the plug-in's name.
SpectrogramSpec aliasSpectrogramSpec (double levelDb, const trelka::Aliasing& result, const juce::String& label,
                                      const juce::String& pluginName);

// "Spectrogram of a 20 Hz - <top>Hz sweep (A)", the top being where the engine's sweep ends.
juce::String aliasSpectrogramCaption (double sampleRate);

// The result as the report gives it: a worst line that was not measured has no frequency either.
trelka::Aliasing reportedAliasing (trelka::Aliasing result);

// The frequency of a worst line: "n/a" where there is none.
juce::String lineFrequencyText (double hz);

// A's or B's object under "alias": the probes and their worst and total non-harmonic lines.
juce::var aliasProbesToJson (const trelka::Aliasing& result);

// The worst and the total non-harmonic line against the probe frequency.
SectionChart aliasProbesChart (double levelDb, const trelka::Aliasing& a, const trelka::Aliasing* b, const juce::String& subtitle);

// One row per probe of A, with B's worst line where B has that probe.
SectionTable aliasTable (const trelka::Aliasing& a, const trelka::Aliasing* b);
} // namespace trelka::plugin
