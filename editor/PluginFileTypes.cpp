/*
 * Asks the registered formats which plug-in types a file holds, and picks the one to load from
 * that list.
 */
#include "editor/PluginFileTypes.h"

#include "platform/ThreadContract.h"

namespace trelka::plugin
{
juce::OwnedArray<juce::PluginDescription> findPluginTypes (juce::AudioPluginFormatManager& formats,
                                                           const juce::File& file)
{
    TRELKA_ASSERT_MESSAGE_THREAD;
    juce::OwnedArray<juce::PluginDescription> types;
    const auto path = file.getFullPathName();
    // The cheap test on the path comes first, so a format searches only files it might own.
    for (auto* format : formats.getFormats())
        if (format->getName() != "Reference" && format->fileMightContainThisPluginType (path))
            format->findAllTypesForFile (types, path);
    return types;
}

const juce::PluginDescription* pluginTypeToLoad (const juce::OwnedArray<juce::PluginDescription>& types)
{
    for (auto* type : types)
        if (! type->isInstrument)
            return type;
    // On an empty array this is null. The array owns what is returned, so it must outlive the
    // pointer.
    return types.getFirst();
}
} // namespace trelka::plugin
