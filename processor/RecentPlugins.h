#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace trelka::plugin
{
// The plug-ins loaded most recently, newest first, as stored under "recentPlugins" in the
// settings file. Anything there that is not a plug-in description is skipped.
std::vector<juce::PluginDescription> loadRecentPlugins();

// Puts the plug-in at the front of the stored list, merging an entry with the same identifier
// string and keeping at most ten, and saves the settings file. Message thread.
void addRecentPlugin (const juce::PluginDescription& description);
} // namespace trelka::plugin
