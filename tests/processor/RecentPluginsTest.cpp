/*
 * Drives the recent plug-in list and the settings file beneath it through real files in a
 * temporary home folder. Each test creates its TemporaryHome before touching any settings, so that
 * the paths lead there and nothing is left over from another test. Additions and loads are
 * separate calls with no list object handed between them, so what a test sees is what was stored.
 * The last two tests damage the stored XML, first as a whole and then by one foreign child.
 */
#include "processor/RecentPlugins.h"
#include "processor/SettingsFile.h"
#include "tests/JucePrinters.h"
#include "tests/TemporaryHome.h"

#include <gtest/gtest.h>

namespace
{
using namespace trelka::plugin;

// Only name and uid vary; the file path follows from the name. Two calls with equal arguments
// therefore give equal descriptions, which the merging tests depend on.
juce::PluginDescription vst3 (const juce::String& name, int uid = 1)
{
    juce::PluginDescription d;
    d.pluginFormatName = "VST3";
    d.name = name;
    d.manufacturerName = "Maker";
    d.fileOrIdentifier = "/usr/lib/vst3/" + name + ".vst3";
    d.uniqueId = uid;
    d.version = "1.0";
    return d;
}

// Keeps the order of the list, so comparing the result checks sequence and duplicates as well as
// membership.
juce::StringArray namesOf (const std::vector<juce::PluginDescription>& list)
{
    juce::StringArray names;
    for (const auto& d : list)
        names.add (d.name);
    return names;
}

juce::File settingsPath (const trelka::test::TemporaryHome& home)
{
    return home.get().getChildFile (".config/Corvane Audio/Trelka/Settings.xml");
}

// The inner block matters: the settings object must be destroyed before the file is looked for on
// disk.
TEST (SettingsFile, LivesInTheDataFolderUnderConfig)
{
    trelka::test::TemporaryHome home;
    {
        auto settings = openSettingsFile();
        EXPECT_EQ (settings->getFile(), settingsPath (home));
        EXPECT_TRUE (settings->getAllProperties().getAllKeys().isEmpty());
        settings->setValue ("favourites", "a|b");
    }
    // The object saved when it went; a fresh one reads the value back.
    ASSERT_TRUE (settingsPath (home).existsAsFile());
    EXPECT_EQ (openSettingsFile()->getValue ("favourites"), "a|b");
    // The data folder must sit beneath .config, not directly in the home folder.
    EXPECT_FALSE (home.get().getChildFile ("Corvane Audio").exists());
}

// With no file present, loading gives an empty list, and the first addition has to create both
// folder and file.
TEST (RecentPlugins, NewestFirstAndSavedWithoutAFileToStartFrom)
{
    trelka::test::TemporaryHome home;
    EXPECT_TRUE (loadRecentPlugins().empty());

    addRecentPlugin (vst3 ("One"));
    addRecentPlugin (vst3 ("Two"));
    addRecentPlugin (vst3 ("Three"));

    ASSERT_TRUE (settingsPath (home).existsAsFile());
    const auto list = loadRecentPlugins();
    EXPECT_EQ (namesOf (list), juce::StringArray ({ "Three", "Two", "One" }));
    // The middle entry is checked by its other fields, to show that more than the name comes back
    // and that each entry keeps its own values.
    EXPECT_EQ (list[1].fileOrIdentifier, "/usr/lib/vst3/Two.vst3");
    EXPECT_EQ (list[1].uniqueId, 1);
}

// After three additions the list is Three, Two, One. Adding One again moves it from last to first
// and leaves three entries, not four.
TEST (RecentPlugins, AddingAListedPluginMovesItToTheFront)
{
    trelka::test::TemporaryHome home;
    for (const auto* name : { "One", "Two", "Three" })
        addRecentPlugin (vst3 (name));

    addRecentPlugin (vst3 ("One"));
    EXPECT_EQ (namesOf (loadRecentPlugins()), juce::StringArray ({ "One", "Three", "Two" }));
}

TEST (RecentPlugins, SameIdentifierMergesAndTheNewerDescriptionIsKept)
{
    trelka::test::TemporaryHome home;
    addRecentPlugin (vst3 ("One"));
    addRecentPlugin (vst3 ("Two"));
    auto newer = vst3 ("One");
    newer.version = "2.0";
    newer.manufacturerName = "Renamed Maker";
    // Guards the premise of the test: version and maker are not part of the identifier. If they
    // were, the next addition would be a new entry instead of a merge.
    ASSERT_EQ (newer.createIdentifierString(), vst3 ("One").createIdentifierString());
    addRecentPlugin (newer);

    // A different unique id makes a different plug-in of the same name.
    addRecentPlugin (vst3 ("Two", 2));

    const auto list = loadRecentPlugins();
    // The merge gave One, Two; the second Two, with unique id 2, then went in front without
    // replacing the Two with id 1.
    ASSERT_EQ (namesOf (list), juce::StringArray ({ "Two", "One", "Two" }));
    EXPECT_EQ (list[1].version, "2.0");
    EXPECT_EQ (list[1].manufacturerName, "Renamed Maker");
}

// Eleven additions are one more than the list holds: P11 down to P2 remain and P1, the oldest,
// drops off.
TEST (RecentPlugins, KeepsTheTenNewest)
{
    trelka::test::TemporaryHome home;
    for (int i = 1; i <= 11; ++i)
        addRecentPlugin (vst3 ("P" + juce::String (i)));

    juce::StringArray expected;
    for (int i = 11; i >= 2; --i)
        expected.add ("P" + juce::String (i));
    EXPECT_EQ (namesOf (loadRecentPlugins()), expected);
}

TEST (RecentPlugins, OtherSettingsSurviveAnAddition)
{
    trelka::test::TemporaryHome home;
    // The temporary settings object dies at the end of this statement, which saves the value
    // before addRecentPlugin works on the same file.
    openSettingsFile()->setValue ("favourites", "VST3-One");
    addRecentPlugin (vst3 ("One"));
    EXPECT_EQ (openSettingsFile()->getValue ("favourites"), "VST3-One");
}

TEST (RecentPlugins, JunkInTheSettingsFileGivesAnEmptyList)
{
    // Each case fails at a different depth: no XML at all, a foreign root tag, a value without
    // child XML, children with the wrong tags, and XML that breaks off midway.
    const std::pair<const char*, const char*> cases[] = {
        { "not xml", "\x01\x02 this is no settings file" },
        { "wrong root", "<?xml version=\"1.0\"?><OTHER><VALUE name=\"recentPlugins\"><RECENT/></VALUE></OTHER>" },
        { "text value", "<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"recentPlugins\" val=\"a, b\"/></PROPERTIES>" },
        { "children that are no plug-ins",
          "<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"recentPlugins\"><RECENT><X/><PLUGINX name=\"n\"/></RECENT>"
          "</VALUE></PROPERTIES>" },
        { "truncated", "<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"recentPlugins\"><RECENT><PLUGIN name=" },
    };
    for (const auto& [label, text] : cases)
    {
        SCOPED_TRACE (label);
        // A new home for each case, so the list saved at the end of one cannot reach the next.
        trelka::test::TemporaryHome home;
        // A fresh home lacks the settings folder, and the text cannot be written until it exists.
        ASSERT_TRUE (settingsPath (home).getParentDirectory().createDirectory());
        ASSERT_TRUE (settingsPath (home).replaceWithText (text));
        EXPECT_TRUE (loadRecentPlugins().empty());

        // The next addition starts the list afresh.
        addRecentPlugin (vst3 ("One"));
        EXPECT_EQ (namesOf (loadRecentPlugins()), juce::StringArray ({ "One" }));
    }
}

TEST (RecentPlugins, ChildrenThatAreNoDescriptionsAreSkipped)
{
    trelka::test::TemporaryHome home;
    addRecentPlugin (vst3 ("One"));
    addRecentPlugin (vst3 ("Two"));
    {
        // Scoped so that the altered value is saved before the list is loaded again.
        auto settings = openSettingsFile();
        auto stored = settings->getXmlValue ("recentPlugins");
        ASSERT_NE (stored, nullptr);
        // Index 1 puts the junk between Two and One, so the entry after it must survive too, not
        // just the one before. The stored element takes ownership of the new child.
        stored->insertChildElement (new juce::XmlElement ("JUNK"), 1);
        settings->setValue ("recentPlugins", stored.get());
    }
    EXPECT_EQ (namesOf (loadRecentPlugins()), juce::StringArray ({ "Two", "One" }));
}
} // namespace
