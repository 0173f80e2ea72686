/*
 * Keeps the recent plug-ins as one XML value in the settings file. Adding one reads the stored
 * list, changes it in memory and writes it back whole.
 */
#include "processor/RecentPlugins.h"

#include "platform/ThreadContract.h"
#include "processor/SettingsFile.h"

#include <algorithm>

namespace trelka::plugin
{
namespace
{
constexpr const char* recentKey = "recentPlugins";
constexpr size_t maximumRecent = 10;
} // namespace

std::vector<juce::PluginDescription> loadRecentPlugins()
{
    std::vector<juce::PluginDescription> list;
    const auto settings = openSettingsFile();
    juce::String error;
    // When readXml gives null, the list stays empty and the next add starts it afresh.
    if (const auto stored = readXml (settings->getValue (recentKey), error, settingsLimits))
    {
        for (auto* child : stored->getChildIterator())
        {
            juce::PluginDescription description;
            if (description.loadFromXml (*child))
                list.push_back (description);
        }
    }
    return list;
}

void addRecentPlugin (const juce::PluginDescription& description)
{
    // Reading and writing back are separate steps with no lock around them, so two adds at once
    // could lose an entry.
    TRELKA_ASSERT_MESSAGE_THREAD;
    auto list = loadRecentPlugins();
    const auto identifier = description.createIdentifierString();
    // Erased before the insert, so reloading a listed plug-in moves it to the front and pushes no
    // other out of a full list.
    std::erase_if (list, [&] (const juce::PluginDescription& entry) { return entry.createIdentifierString() == identifier; });
    list.insert (list.begin(), description);
    if (list.size() > maximumRecent)
        list.resize (maximumRecent);

    juce::XmlElement recent ("RECENT");
    for (const auto& entry : list)
        recent.addChildElement (entry.createXml().release());

    const auto settings = openSettingsFile();
    settings->setValue (recentKey, &recent);
    settings->saveIfNeeded();
}
} // namespace trelka::plugin
