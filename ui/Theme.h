#pragma once

#include <juce_graphics/juce_graphics.h>

// The palette every view of the editor draws with. Translucent entries are derived from the
// opaque ones, so a change of ink carries through to them.
namespace trelka::ui::theme
{
inline const juce::Colour paper { 0xfff7f8fa };
inline const juce::Colour background { 0xffe1e3e7 };
inline const juce::Colour rule { 0xffb9bec6 };
inline const juce::Colour ink { 0xff101115 };
inline const juce::Colour inkSoft { 0xff5d636c };
inline const juce::Colour inkFaint { 0xff878d96 };
inline const juce::Colour tint = ink.withAlpha (0.09f);
inline const juce::Colour segmentInk { 0xff52575f };
inline const juce::Colour deepInk { 0xff0a0b0d };
inline const juce::Colour knobEdge { 0xff5a5d64 };
inline const juce::Colour knobDark { 0xff111215 };
inline const juce::Colour knobMid { 0xff2b2d32 };
inline const juce::Colour knobShade { 0xff14161c };
inline const juce::Colour knobLight { 0xff73767d };
inline const juce::Colour knobDeep { 0xff1b1c20 };
inline const juce::Colour knobPointer = juce::Colours::white;
inline const juce::Colour knobInk = ink;
inline const juce::Colour trackInk = ink.withAlpha (0.11f);
} // namespace trelka::ui::theme
