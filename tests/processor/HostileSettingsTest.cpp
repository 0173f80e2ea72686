#include "processor/RecentPlugins.h"
#include "processor/SettingsFile.h"
#include "tests/BoundedRun.h"
#include "tests/TemporaryHome.h"

#include <gtest/gtest.h>

// Settings files that JUCE's settings class must never read as they are: it parses them, and
// every value again when it saves, with JUCE's own XML parser.
namespace
{
using namespace trelka::plugin;

juce::File settingsPath (const trelka::test::TemporaryHome& home)
{
    return home.get().getChildFile (".config/Corvane Audio/Trelka/Settings.xml");
}

juce::PluginDescription plugin (const juce::String& name)
{
    juce::PluginDescription d;
    d.pluginFormatName = "VST3";
    d.name = name;
    d.fileOrIdentifier = "/usr/lib/vst3/" + name + ".vst3";
    return d;
}

TEST (HostileSettings, UnsoundValuesAreDroppedAndSoundOnesKept)
{
    const auto favourites = "<VALUE name=\"favourites\" val=\"VST3-One\"/>";
    const struct
    {
        const char* label;
        std::string text;
        const char* favourites; // what is read back; empty when the file is unreadable as a whole
    } cases[] = {
        // 92 bytes whose stored value mixes text with an element: JUCE's loader dereferenced null.
        { "text mixed with an element",
          "<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"recentPlugins\">x<RECENT/></VALUE></PROPERTIES>",
          "" },
        { "text mixed with an element, beside a sound value",
          std::string ("<PROPERTIES>") + favourites + "<VALUE name=\"recentPlugins\">x<RECENT/></VALUE></PROPERTIES>",
          "VST3-One" },
        // JUCE's saver would parse this text as XML, and loop for ever in it.
        { "text JUCE would take for XML",
          std::string ("<PROPERTIES>") + favourites
              + "<VALUE name=\"recentPlugins\" val=\"&lt;TRELKA&gt;&lt;B=&lt;?x?&gt;&gt;\"/></PROPERTIES>",
          "VST3-One" },
        // JUCE's loader wrote this value on one line and passed a null line end to strlen.
        { "text mixed with elements further down",
          std::string ("<PROPERTIES>") + favourites
              + "<VALUE name=\"recentPlugins\"><RECENT> x <PLUGIN name=\"a\"><B/></PLUGIN></RECENT></VALUE></PROPERTIES>",
          "VST3-One" },
        { "two elements in one value",
          std::string ("<PROPERTIES>") + favourites + "<VALUE name=\"recentPlugins\"><RECENT/><RECENT/></VALUE></PROPERTIES>",
          "VST3-One" },
        { "a character cut short", std::string ("<PROPERTIES>") + favourites + "<VALUE name=\"x\" val=\"\xc3", "" },
        { "a file beyond the limit",
          std::string ("<PROPERTIES>") + favourites + "<!--" + std::string (settingsLimits.maxBytes, ' ') + "--></PROPERTIES>",
          "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        trelka::test::TemporaryHome home;
        const auto file = settingsPath (home);
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (file.replaceWithData (c.text.data(), c.text.size()));

        std::vector<juce::PluginDescription> recent;
        juce::String stored;
        const auto seconds = trelka::test::secondsWithinMemory (trelka::test::hostileInputMemory, [&] {
            recent = loadRecentPlugins();
            addRecentPlugin (plugin ("One"));
            stored = openSettingsFile()->getValue ("favourites");
        });
        EXPECT_LT (seconds, 5.0);
        EXPECT_TRUE (recent.empty());
        EXPECT_EQ (stored, c.favourites);
        ASSERT_EQ (loadRecentPlugins().size(), 1u);
    }
}

TEST (HostileSettings, AFileJuceWroteIsLeftAsItIs)
{
    trelka::test::TemporaryHome home;
    addRecentPlugin (plugin ("One"));
    openSettingsFile()->setValue ("favourites", "a|b");
    const auto file = settingsPath (home);
    const auto identity = file.getFileIdentifier();
    const auto text = file.loadFileAsString();

    EXPECT_EQ (loadRecentPlugins().size(), 1u);
    EXPECT_EQ (openSettingsFile()->getValue ("favourites"), "a|b");
    EXPECT_EQ (file.getFileIdentifier(), identity); // not replaced by a new file
    EXPECT_EQ (file.loadFileAsString(), text);
}

TEST (HostileSettings, AFileThatCannotBeReplacedIsNeverHandedToJuce)
{
    trelka::test::TemporaryHome home;
    const auto file = settingsPath (home);
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    const std::string text = "<PROPERTIES><VALUE name=\"favourites\" val=\"kept\"/><VALUE name=\"x\" val=\"&lt;A&gt;&lt;B=&lt;?x?&gt;&gt;\"/></PROPERTIES>";
    ASSERT_TRUE (file.replaceWithData (text.data(), text.size()));
    ASSERT_TRUE (file.getParentDirectory().setReadOnly (true));

    std::unique_ptr<juce::PropertiesFile> settings;
    const auto seconds = trelka::test::secondsWithinMemory (trelka::test::hostileInputMemory,
                                                            [&] { settings = openSettingsFile(); });
    file.getParentDirectory().setReadOnly (false);
    EXPECT_LT (seconds, 5.0);
    EXPECT_EQ (settings->getValue ("favourites"), "kept");
    EXPECT_FALSE (settings->containsKey ("x"));
    EXPECT_FALSE (settings->saveIfNeeded() && settings->needsToBeSaved());
}
} // namespace
