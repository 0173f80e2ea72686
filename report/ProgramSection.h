#pragma once

#include "engine/Loudness.h"
#include "engine/ProgramAnalysis.h"
#include "hosting/ProgramAudio.h"
#include "report/SectionParts.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace trelka::plugin
{
// The loudness table's row of one signal: its label, the loudness and levels with two decimals
// and the channel correlation with three; one row in a list.
std::vector<juce::StringArray> loudnessTableRow (const juce::String& label, const trelka::Loudness& loudness);

// The object of one loudness measurement.
juce::var loudnessToJson (const trelka::Loudness& loudness);

// A's or B's object under "program"; the spectra and spectrograms stay out. "nonFinite" says
// why a render that holds a NaN or an infinity has no figure (null when it has them); its
// loudness objects are then null.
juce::var programToJson (const trelka::ProgramAnalysis& analysis);

// One spectrogram of the section, `label` "input", "output A" or "output B".
SpectrogramSpec programSpectrogramSpec (const juce::String& label, const std::vector<std::vector<float>>& frames, double seconds,
                                        double sampleRate, const juce::String& subtitle);

// The charts' subtitle: both plug-ins' names and the file's.
juce::String programSubtitle (const juce::String& nameA, const juce::String* nameB, const juce::String& fileName);

// The file as the bench played it: its rate and channels, and what was done to it ("take1.wav:
// 44.1 kHz, 1 channel; converted from 44.1 kHz to 48 kHz; mono, played on both channels. The
// rate was converted by ...").
juce::String programPlayedParagraph (const ProgramAudio& source);

// "Frames: ... silent (...)." from the input's frame classes.
juce::String programFramesText (const trelka::ProgramAnalysis& analysis);

// The long-term spectra of input and outputs, and what each output changes.
std::vector<SectionChart> programCharts (const trelka::ProgramAnalysis& a, const trelka::ProgramAnalysis* b, const juce::String& subtitle);

// The loudness table (input, A, B) and the band table (B's cells where B has that band).
std::vector<SectionTable> programTables (const trelka::ProgramAnalysis& a, const trelka::ProgramAnalysis* b);
} // namespace trelka::plugin
