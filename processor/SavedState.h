#pragma once

#include "platform/XmlReader.h"
#include "processor/PendingSlotLoad.h"

#include <array>
#include <memory>

namespace trelka::plugin
{
// Pieces of the bench's saved state (root "TRELKA") that do not need the processor. A saved
// state is outside input: every reader here accepts any document without failing.

// Bounds for reading a saved state: it carries the plug-ins' own states as base-64 text, which
// may be large, but never deep.
inline constexpr trelka::XmlLimits savedStateLimits { .maxBytes = 512u * 1024 * 1024 };

// "SLOT": "index", the plug-in's description as "PLUGIN" and its state as "STATE" in JUCE's
// base-64 text (byte count, full stop, characters).
std::unique_ptr<juce::XmlElement> createSlotXml (int index, const juce::PluginDescription& description,
                                                 const juce::MemoryBlock& state);

// The loads a restored state asks for, both pending: a slot the document names gets its
// description and state (a later "SLOT" of the same index wins), the other is asked to become
// empty. Indexes other than 0 and 1 are ignored.
std::array<PendingSlotLoad, 2> readSlotLoads (const juce::XmlElement& root);

// JUCE's base-64 text back into bytes. False, with `state` empty, for text that is not of that
// form or declares more bytes than its characters can hold (JUCE itself would allocate
// whatever the declared count says).
bool decodeState (const juce::String& text, juce::MemoryBlock& state);

// The tree to give `tree.replaceState` for its saved XML. JUCE applies any child by its "id",
// whatever its tag, and reads its value with a number reader that overflows, so the tree is
// made afresh: one "PARAM" for the first child naming each of the tree's parameters, in
// document order, with the saved value limited to the parameter's range. A value that is not a
// finite number keeps the parameter's value as it is now: a NaN would reach the audio path's
// output level and the measurements. Children naming no parameter are dropped.
juce::ValueTree readParameterTree (const juce::XmlElement& xml, juce::AudioProcessorValueTreeState& tree);

// The editor size index and scale of a "UI" element: size 0 to 2 (default 1), scale 0.85 to 2.0
// (default 1.0, also for a value that is not a finite number).
int readEditorSize (const juce::XmlElement& ui);
float readEditorScale (const juce::XmlElement& ui);
} // namespace trelka::plugin
