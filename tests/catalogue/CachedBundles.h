#pragma once

#include "catalogue/Fingerprint.h"
#include "catalogue/PluginCache.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace trelka::test
{
// Bundles in the folder that the cache file already holds, with their current fingerprints: the
// scanned ones with one plug-in type each (named after the bundle, made by "Maker"), the failed
// ones with a crash. A catalogue lists them all without starting a scanner.
inline void writeCachedBundles (const juce::File& folder, const juce::StringArray& scanned, const juce::StringArray& failed = {})
{
    plugin::CacheMap cache;
    const auto add = [&] (const juce::String& name, bool works)
    {
        const auto bundle = folder.getChildFile (name + ".vst3");
        const auto module = bundle.getChildFile ("Contents/x86_64-linux/" + name + ".so");
        module.getParentDirectory().createDirectory();
        module.replaceWithText ("module of " + name);

        plugin::CacheRecord record { plugin::fingerprint (bundle), {} };
        auto& entry = record.entry;
        entry.bundle = bundle;
        entry.name = name;
        entry.vendor = "Maker";
        if (works)
        {
            juce::PluginDescription type;
            type.pluginFormatName = "VST3";
            type.name = name;
            type.manufacturerName = "Maker";
            type.category = "Fx";
            type.version = "1.0";
            type.fileOrIdentifier = bundle.getFullPathName();
            type.uniqueId = name.hashCode();
            entry.state = plugin::CatalogueEntry::scanned;
            entry.descriptions.push_back (type);
        }
        else
        {
            entry.state = plugin::CatalogueEntry::failed;
            entry.problem = "crashes when it opens (code 3)";
        }
        cache[bundle.getFullPathName()] = record;
    };

    for (const auto& name : scanned)
        add (name, true);
    for (const auto& name : failed)
        add (name, false);
    plugin::writeCache (*plugin::cacheDocument (cache), plugin::cacheFile());
}
} // namespace trelka::test
