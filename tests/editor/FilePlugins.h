#pragma once

// Plug-ins made inside an editor test, found in files the test names: the formats of the
// processor open them in-process, as they would open a VST3 bundle.

#include "tests/InProcessPlugin.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace trelka::test
{
// Passes audio through; its name is whatever the test chose, an instrument's when it begins
// with "Synth".
class NamedInstance final : public InProcessInstance
{
public:
    explicit NamedInstance (juce::String nameToUse)
        : InProcessInstance (BusesProperties()
                                 .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                 .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
          name (std::move (nameToUse))
    {
    }

    static bool isInstrumentName (const juce::String& name) { return name.startsWith ("Synth"); }

    void fillInPluginDescription (juce::PluginDescription& description) const override
    {
        description.name = name;
        description.descriptiveName = name;
        description.pluginFormatName = "Files";
        description.fileOrIdentifier = "files:" + name;
        description.manufacturerName = "Test";
        description.isInstrument = isInstrumentName (name);
        description.numInputChannels = 2;
        description.numOutputChannels = 2;
        description.uniqueId = static_cast<int> (name.hashCode());
    }
    const juce::String getName() const override { return name; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using juce::AudioPluginInstance::processBlock;
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

private:
    const juce::String name;
};

// A file named "<name>+<name>....files" holds one plug-in type per name, in that order; the
// types' identifiers are "files:<name>".
class FilesFormat final : public InProcessFormat
{
public:
    FilesFormat() : InProcessFormat ("Files", "files") {}

    static juce::PluginDescription describe (const juce::String& name)
    {
        NamedInstance instance (name);
        juce::PluginDescription description;
        instance.fillInPluginDescription (description);
        return description;
    }

    bool fileMightContainThisPluginType (const juce::String& path) override
    {
        return path.endsWith (".files") || InProcessFormat::fileMightContainThisPluginType (path);
    }

    void findAllTypesForFile (juce::OwnedArray<juce::PluginDescription>& results, const juce::String& path) override
    {
        for (const auto& name : juce::StringArray::fromTokens (juce::File (path).getFileNameWithoutExtension(), "+", {}))
            results.add (new juce::PluginDescription (describe (name)));
    }

protected:
    void createPluginInstance (const juce::PluginDescription& description, double, int,
                               PluginCreationCallback callback) override
    {
        callback (std::make_unique<NamedInstance> (description.fileOrIdentifier.fromFirstOccurrenceOf ("files:", false, false)),
                  {});
    }
};
} // namespace trelka::test
