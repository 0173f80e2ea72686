#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <vector>

namespace trelka::plugin
{
// One installed VST3 bundle as the catalogue knows it. A scanned entry has at least one
// description, takes its name and vendor from the first and has no problem; a failed entry has a
// problem and no description; a listed one (not examined yet) has neither.
struct CatalogueEntry
{
    enum State
    {
        listed = 0,
        scanned = 1,
        failed = 2
    };

    juce::File bundle;
    juce::String name;
    juce::String vendor;
    int state = listed;
    juce::String problem;
    std::vector<juce::PluginDescription> descriptions;
};

// What the cache keeps of a bundle: its entry and the fingerprint the bundle had then.
struct CacheRecord
{
    juce::String fingerprint;
    CatalogueEntry entry;
};

// Bundle paths in code-point order, where letter case matters as it does on the file system.
struct CodePointOrder
{
    bool operator() (const juce::String& a, const juce::String& b) const { return a.compare (b) < 0; }
};

// Every record known, by the bundle's full path.
using CacheMap = std::map<juce::String, CacheRecord, CodePointOrder>;

// The entry of a bundle not examined yet: name and vendor from its moduleinfo.json, else the
// file name without extension and no vendor. Any thread.
CatalogueEntry listedEntry (const juce::File& bundle);
} // namespace trelka::plugin
