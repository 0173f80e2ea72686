#include "processor/SettingsFile.h"

#include "platform/DataFolder.h"

namespace trelka::plugin
{
std::unique_ptr<juce::PropertiesFile> openSettingsFile()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Settings";
    options.filenameSuffix = ".xml";
    options.folderName = "Corvane Audio/Trelka";
    options.osxLibrarySubFolder = "Application Support";
    options.storageFormat = juce::PropertiesFile::storeAsXML;

    // By explicit path: on Linux JUCE would otherwise put the file in ~/<folderName>, outside
    // the data folder where the plug-in cache lives.
    const auto file = getDataFolder().getChildFile (options.applicationName + options.filenameSuffix);
    return std::make_unique<juce::PropertiesFile> (file, options);
}
} // namespace trelka::plugin
