#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

namespace trelka::plugin
{
// The plug-in cache and a scanner's output are files anyone could have written: they are read
// through the outside XML reader (platform/XmlReader.h) within these limits.
inline constexpr juce::int64 maximumPluginXmlBytes = 32 * 1024 * 1024;
inline constexpr int maximumPluginXmlDepth = 16;

// Parses the plug-in cache or a scanner's output file. Null when the file is missing, larger
// than maximumPluginXmlBytes, nested deeper than maximumPluginXmlDepth (the root counts as
// level 1), not valid UTF-8 or not sound XML. Touches no shared state: any thread.
std::unique_ptr<juce::XmlElement> readPluginXml (const juce::File& file);

// The plug-in types listed under parent as "PLUGIN" children (tag compared ignoring case), in
// document order, keeping only those JUCE can read, whose format is VST3 and whose file is the
// given bundle.
std::vector<juce::PluginDescription> readPluginChildren (const juce::XmlElement& parent, const juce::File& bundle);
} // namespace trelka::plugin
