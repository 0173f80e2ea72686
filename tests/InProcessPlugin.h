#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace trelka::test
{
// What every plug-in instance made inside a test answers alike: no MIDI, no tail, one empty
// program.
class InProcessInstance : public juce::AudioPluginInstance
{
public:
    using juce::AudioPluginInstance::AudioPluginInstance;

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
};

// A plug-in format that makes its instances inside the test from identifiers beginning with
// "<prefix>:". It has nothing to scan and every plug-in it names exists.
class InProcessFormat : public juce::AudioPluginFormat
{
public:
    InProcessFormat (juce::String formatName, juce::String identifierPrefix)
        : name (std::move (formatName)), prefix (std::move (identifierPrefix) + ":")
    {
    }

    juce::String getName() const override { return name; }
    void findAllTypesForFile (juce::OwnedArray<juce::PluginDescription>&, const juce::String&) override {}
    bool fileMightContainThisPluginType (const juce::String& id) override { return id.startsWith (prefix); }
    juce::String getNameOfPluginFromIdentifier (const juce::String& id) override { return id; }
    bool pluginNeedsRescanning (const juce::PluginDescription&) override { return false; }
    bool doesPluginStillExist (const juce::PluginDescription&) override { return true; }
    bool canScanForPlugins() const override { return false; }
    bool isTrivialToScan() const override { return true; }
    juce::StringArray searchPathsForPlugins (const juce::FileSearchPath&, bool, bool) override { return {}; }
    juce::FileSearchPath getDefaultLocationsToSearch() override { return {}; }
    bool requiresUnblockedMessageThreadDuringCreation (const juce::PluginDescription&) const override
    {
        return false;
    }

private:
    const juce::String name, prefix;
};
} // namespace trelka::test
