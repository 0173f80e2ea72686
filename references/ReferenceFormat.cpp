#include "references/ReferenceFormat.h"

#include "platform/Utf8.h"

#include "references/ReferenceSpec.h"

namespace trelka
{
juce::String ReferenceFormat::getName() const
{
    return "Reference";
}

void ReferenceFormat::findAllTypesForFile (juce::OwnedArray<juce::PluginDescription>& results,
                                          const juce::String& fileOrIdentifier)
{
    juce::PluginDescription description;
    if (describeReference (fileOrIdentifier, description))
        results.add (new juce::PluginDescription (description));
}

bool ReferenceFormat::fileMightContainThisPluginType (const juce::String& fileOrIdentifier)
{
    return fileOrIdentifier.startsWith ("builtin:");
}

juce::String ReferenceFormat::getNameOfPluginFromIdentifier (const juce::String& fileOrIdentifier)
{
    juce::PluginDescription description;
    return describeReference (fileOrIdentifier, description) ? description.name : fileOrIdentifier;
}

bool ReferenceFormat::pluginNeedsRescanning (const juce::PluginDescription&)
{
    return false;
}

bool ReferenceFormat::doesPluginStillExist (const juce::PluginDescription& description)
{
    return description.fileOrIdentifier.startsWith ("builtin:");
}

bool ReferenceFormat::canScanForPlugins() const
{
    return false;
}

bool ReferenceFormat::isTrivialToScan() const
{
    return true;
}

juce::StringArray ReferenceFormat::searchPathsForPlugins (const juce::FileSearchPath&, bool, bool)
{
    return {};
}

juce::FileSearchPath ReferenceFormat::getDefaultLocationsToSearch()
{
    return {};
}

bool ReferenceFormat::requiresUnblockedMessageThreadDuringCreation (const juce::PluginDescription&) const
{
    return false;
}

void ReferenceFormat::createPluginInstance (const juce::PluginDescription& description, double initialSampleRate,
                                            int initialBufferSize, PluginCreationCallback callback)
{
    // The format manager has already matched the description to this format, so the first
    // eight characters are "builtin:". Cutting them off steps over characters by their first
    // byte alone, so text that is not UTF-8 goes whole to the parser, which refuses it.
    const auto& identifier = description.fileOrIdentifier;
    juce::String error;
    auto instance = parseReferenceSpec (isValidUtf8 (identifier) ? identifier.substring (8) : identifier, error);
    if (instance != nullptr)
        instance->setRateAndBufferSizeDetails (initialSampleRate, initialBufferSize);

    callback (std::move (instance), error);
}
} // namespace trelka
