// The settings file: whatever bytes Settings.xml holds, the recent list is read, a plug-in is
// added (which saves the file through JUCE) and the favourites are read back; a file kept aside
// as unreadable is cleared for the next input.
#include "processor/RecentPlugins.h"
#include "processor/SettingsFile.h"
#include "platform/DataFolder.h"
#include "tests/fuzz/FuzzSupport.h"

namespace
{
juce::File settingsFile()
{
    return trelka::plugin::getDataFolder().getChildFile ("Settings.xml");
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    trelka::fuzz::useScratchHome();
    trelka::fuzz::startJuceForGood(); // the settings class saves on a timer
    settingsFile().getParentDirectory().createDirectory();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (! settingsFile().replaceWithData (data, size))
        return 0;

    trelka::plugin::loadRecentPlugins();
    juce::PluginDescription plugin;
    plugin.name = "Fuzz";
    plugin.pluginFormatName = "VST3";
    plugin.fileOrIdentifier = "/usr/lib/vst3/Fuzz.vst3";
    trelka::plugin::addRecentPlugin (plugin);
    trelka::plugin::openSettingsFile()->getValue ("favourites");

    // A file that could not be read was kept aside: cleared with its notice, so the next input
    // finds the folder as this one did.
    for (const auto& aside : settingsFile().getParentDirectory().findChildFiles (juce::File::findFiles, false,
                                                                                 juce::String ("*") + trelka::plugin::unreadableSuffix))
        aside.deleteFile();
    trelka::plugin::takeSettingsNotice();
    return 0;
}
