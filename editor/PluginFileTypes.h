#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace trelka::plugin
{
// The plug-in types a file or bundle holds, as every format of the manager finds them, in the
// manager's order; the built-in references' format ("Reference") is skipped, since a file is
// never one of them. The formats open the file in this process. Message thread.
juce::OwnedArray<juce::PluginDescription> findPluginTypes (juce::AudioPluginFormatManager& formats,
                                                           const juce::File& file);

// The type to load of those found: the first that is not an instrument, else the first; null
// when none was found.
const juce::PluginDescription* pluginTypeToLoad (const juce::OwnedArray<juce::PluginDescription>& types);
} // namespace trelka::plugin
