#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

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

// Gives the copy what the user hears from the original: the original's saved state (when not
// empty), then each automatable parameter value that differs by more than 1e-7, for values the
// state does not carry. Message thread.
void copySettings (juce::AudioPluginInstance& original, const juce::MemoryBlock& state, juce::AudioPluginInstance& copy);
} // namespace trelka::plugin
