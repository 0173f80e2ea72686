#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <utility>
#include <vector>

namespace trelka::plugin
{
class HostedSlot;

// A fresh instance of the plug-in in the slot, for a worker's own use; message thread. Null,
// with `error` "no plug-in loaded" for an empty slot, or the format's reason ("the plug-in
// refused another instance" when it gives none).
std::unique_ptr<juce::AudioPluginInstance> createCopy (const HostedSlot& slot,
                                                       juce::AudioPluginFormatManager& formats,
                                                       double sampleRate,
                                                       int blockSize,
                                                       juce::String& error);

// What the user hears from a slot's plug-in: its saved state and the values of its automatable
// parameters, taken from the slot's instance on the message thread.
struct SlotSettings
{
    juce::MemoryBlock state;
    std::vector<std::pair<int, float>> values; // parameter index, normalised value

    static SlotSettings of (juce::AudioPluginInstance& original);
};

// Gives the copy what the user hears from the original: the saved state (when not empty), then
// each automatable parameter value that differs by more than 1e-7, for values the state does not
// carry. Message thread.
void copySettings (const SlotSettings& settings, juce::AudioPluginInstance& copy);

// Gives the copy the slot's parameter values alone, as automation would, and no state. True when
// the copy then saves exactly the slot's state, byte for byte: it holds the slot's settings
// without a state restore, so what it plays is what the slot plays, and a restore of that state
// can be heard against it (see RestoreCheck). Message thread.
bool copyValuesOnly (const SlotSettings& settings, juce::AudioPluginInstance& copy);

// Gives the copy the slot's settings: by their values alone where it holds them so (copyValuesOnly),
// leaving the state to be given where its restore is heard (true); else the whole settings
// (copySettings, false). Message thread.
bool copyLeavingStateToHear (const SlotSettings& settings, juce::AudioPluginInstance& copy);

// What every measurement on a copy whose state restore was heard to change its sound says.
inline constexpr const char* restoredSettingsNote = "measured at its restored settings, not the slot's";
} // namespace trelka::plugin
