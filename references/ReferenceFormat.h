#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace trelka
{
// The references offered as one more plug-in format, so that whatever loads a VST3 through
// the format manager loads "builtin:gain:0" the same way, from a description whose format
// name is "Reference".
class ReferenceFormat final : public juce::AudioPluginFormat
{
public:
    ReferenceFormat() = default;
    ~ReferenceFormat() override = default;

    juce::String getName() const override;
    void findAllTypesForFile (juce::OwnedArray<juce::PluginDescription>& results,
                              const juce::String& fileOrIdentifier) override;
    bool fileMightContainThisPluginType (const juce::String& fileOrIdentifier) override;
    juce::String getNameOfPluginFromIdentifier (const juce::String& fileOrIdentifier) override;
    bool pluginNeedsRescanning (const juce::PluginDescription& description) override;
    bool doesPluginStillExist (const juce::PluginDescription& description) override;
    bool canScanForPlugins() const override;
    bool isTrivialToScan() const override;
    juce::StringArray searchPathsForPlugins (const juce::FileSearchPath& directoriesToSearch, bool recursive,
                                             bool allowPluginsWhichRequireAsynchronousInstantiation) override;
    juce::FileSearchPath getDefaultLocationsToSearch() override;
    bool requiresUnblockedMessageThreadDuringCreation (const juce::PluginDescription& description) const override;

protected:
    // Calls the callback once, on the calling thread, before it returns.
    void createPluginInstance (const juce::PluginDescription& description, double initialSampleRate,
                               int initialBufferSize, PluginCreationCallback callback) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReferenceFormat)
};
} // namespace trelka
