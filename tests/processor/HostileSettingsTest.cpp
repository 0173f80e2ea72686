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

// The file as it was, and the one JUCE may read now.
juce::File keptAside (const trelka::test::TemporaryHome& home)
{
    return settingsPath (home).getSiblingFile (juce::String ("Settings.xml") + unreadableSuffix);
}

TEST (HostileSettings, AFileThatCannotBeHandedToJuceWholeIsKeptAsideAndDefaultsUsed)
{
    const auto favourites = "<VALUE name=\"favourites\" val=\"VST3-One\"/>";
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<A>";
    const struct
    {
        const char* label;
        std::string text;
    } cases[] = {
        // 92 bytes whose stored value mixes text with an element: JUCE's loader dereferenced null.
        { "text mixed with an element",
          "<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"recentPlugins\">x<RECENT/></VALUE></PROPERTIES>" },
        { "text mixed with an element, beside a sound value",
          std::string ("<PROPERTIES>") + favourites + "<VALUE name=\"recentPlugins\">x<RECENT/></VALUE></PROPERTIES>" },
        // JUCE's saver would parse this text as XML, and loop for ever in it.
        { "text JUCE would take for XML",
          std::string ("<PROPERTIES>") + favourites
              + "<VALUE name=\"recentPlugins\" val=\"&lt;TRELKA&gt;&lt;B=&lt;?x?&gt;&gt;\"/></PROPERTIES>" },
        // JUCE's loader wrote this value on one line and passed a null line end to strlen.
        { "text mixed with elements further down",
          std::string ("<PROPERTIES>") + favourites
              + "<VALUE name=\"recentPlugins\"><RECENT> x <PLUGIN name=\"a\"><B/></PLUGIN></RECENT></VALUE></PROPERTIES>" },
        { "two elements in one value",
          std::string ("<PROPERTIES>") + favourites + "<VALUE name=\"recentPlugins\"><RECENT/><RECENT/></VALUE></PROPERTIES>" },
        { "a character cut short", std::string ("<PROPERTIES>") + favourites + "<VALUE name=\"x\" val=\"\xc3" },
        { "a file beyond the limit",
          std::string ("<PROPERTIES>") + favourites + "<!--" + std::string (settingsLimits.maxBytes, ' ') + "--></PROPERTIES>" },
        // JUCE's own parser recursed into it until the stack ran out.
        { "nested 100,000 deep", std::string ("<PROPERTIES>") + favourites + deep },
        { "another root", std::string ("<SETTINGS>") + favourites + "</SETTINGS>" },
    };
    takeSettingsNotice(); // whatever an earlier test left untold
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
        EXPECT_EQ (stored, "");
        ASSERT_EQ (loadRecentPlugins().size(), 1u);

        // The user's file, byte for byte, beside the new one; the user told once.
        juce::MemoryBlock kept;
        ASSERT_TRUE (keptAside (home).loadFileAsData (kept));
        EXPECT_TRUE (kept.matches (c.text.data(), c.text.size()));
        EXPECT_EQ (takeSettingsNotice(), "Unreadable Settings.xml kept aside: defaults used");
        EXPECT_EQ (takeSettingsNotice(), "");
    }
}

TEST (HostileSettings, AFileKeptAsideBeforeIsNeverWrittenOver)
{
    trelka::test::TemporaryHome home;
    takeSettingsNotice();
    const auto file = settingsPath (home);
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    for (const auto* text : { "<PROPERTIES><VALUE", "<SETTINGS/>" })
    {
        ASSERT_TRUE (file.replaceWithText (text));
        openSettingsFile();
    }
    const auto aside = file.getParentDirectory().findChildFiles (juce::File::findFiles, false, "Settings.xml*.unreadable");
    ASSERT_EQ (aside.size(), 2);
    juce::StringArray texts;
    for (const auto& f : aside)
        texts.add (f.loadFileAsString());
    texts.sort (false);
    EXPECT_EQ (texts, (juce::StringArray { "<PROPERTIES><VALUE", "<SETTINGS/>" }));
    EXPECT_EQ (takeSettingsNotice(), "Unreadable Settings.xml kept aside: defaults used");
}

// JUCE's writer stores a value as XML only when its parser reads an element from it, which it
// tries only for text that starts (after white space) with "<". Any other text is text, "<" or
// not, and every value of the user's stays.
TEST (HostileSettings, TextHoldingALessThanSignIsKeptAsText)
{
    const struct
    {
        const char* label;
        juce::String value;
    } cases[] = {
        { "a favourite named Ring<Mod>", "VST3-Ring<Mod>-1a2b\nVST3-Other-3c4d" },
        { "a bundle path with <", "/home/me/.vst3/a<b>.vst3" },
        { "a comparison", "a < b" },
        { "a tag later in the text", "x <RECENT/>" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        trelka::test::TemporaryHome home;
        takeSettingsNotice();
        {
            const auto settings = openSettingsFile();
            settings->setValue ("favourites", c.value);
            settings->setValue ("other", "kept");
        }
        const auto file = settingsPath (home);
        const auto written = file.loadFileAsString();

        // Read as the bench reads it, changed and saved as the bench does: nothing lost.
        EXPECT_EQ (openSettingsFile()->getValue ("favourites"), c.value);
        addRecentPlugin (plugin ("One"));
        const auto settings = openSettingsFile();
        EXPECT_EQ (settings->getValue ("favourites"), c.value);
        EXPECT_EQ (settings->getValue ("other"), "kept");
        EXPECT_EQ (loadRecentPlugins().size(), 1u);
        EXPECT_FALSE (keptAside (home).exists());
        EXPECT_EQ (takeSettingsNotice(), "");
        EXPECT_TRUE (written.contains ("val=\"")) << written;
    }
}

// A "<" text that reads as one sound element is XML to JUCE's writer: the file is put into the
// form JUCE writes, with the same value.
TEST (HostileSettings, TextThatIsXmlToJuceBecomesItsElement)
{
    trelka::test::TemporaryHome home;
    const auto file = settingsPath (home);
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (file.replaceWithText ("<PROPERTIES><VALUE name=\"recentPlugins\" val=\"  &lt;RECENT&gt;&lt;PLUGIN name=&quot;a&quot; format=&quot;VST3&quot; "
                                       "file=&quot;/x.vst3&quot;/&gt;&lt;/RECENT&gt;\"/></PROPERTIES>"));
    EXPECT_EQ (loadRecentPlugins().size(), 1u);
    EXPECT_TRUE (file.loadFileAsString().contains ("<RECENT>"));
    EXPECT_FALSE (keptAside (home).exists());
}

// The window's own settings file, which JUCE's wrapper reads itself: checked in place, never
// rewritten, kept aside whole when JUCE could not be handed it.
TEST (HostileSettings, AnotherSettingsFileIsLeftOrKeptAsideWhole)
{
    std::string deep = "<PROPERTIES>";
    for (int i = 0; i < 100000; ++i)
        deep += "<VALUE name=\"x\">";
    const struct
    {
        const char* label;
        std::string text;
        bool keptAside;
    } cases[] = {
        { "as JUCE writes it", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"filterState\" val=\"12.abc\"/>\n"
                               "  <VALUE name=\"audioSetup\">\n    <DEVICESETUP deviceType=\"JACK\"/>\n  </VALUE>\n</PROPERTIES>\n", false },
        { "a text with a < inside", "<PROPERTIES><VALUE name=\"a\" val=\"x &lt; y\"/></PROPERTIES>", false },
        { "nested 100,000 deep", deep, true },
        { "a text JUCE's parser would loop in", "<PROPERTIES><VALUE name=\"a\" val=\"&lt;A&gt;&lt;B=&lt;?x?&gt;&gt;\"/></PROPERTIES>", true },
        { "cut short", "<PROPERTIES><VALUE name=\"a\" val=\"", true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        trelka::test::TemporaryHome home;
        takeSettingsNotice();
        const auto file = home.get().getChildFile (".config/Window.settings");
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (file.replaceWithData (c.text.data(), c.text.size()));

        EXPECT_TRUE (keepAsideUnlessSound (file, {}));
        const auto aside = file.getSiblingFile (juce::String ("Window.settings") + unreadableSuffix);
        juce::MemoryBlock kept;
        ASSERT_TRUE ((c.keptAside ? aside : file).loadFileAsData (kept));
        EXPECT_TRUE (kept.matches (c.text.data(), c.text.size()));
        EXPECT_EQ (file.existsAsFile(), ! c.keptAside);
        EXPECT_EQ (takeSettingsNotice(), c.keptAside ? "Unreadable Window.settings kept aside: defaults used" : "");
    }
    EXPECT_TRUE (keepAsideUnlessSound (juce::File ("/nonexistent/Window.settings"), {}));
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
    takeSettingsNotice();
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
    EXPECT_FALSE (settings->containsKey ("x"));
    const auto notice = takeSettingsNotice();

    // Root may move it all the same: then it is kept aside whole and the set starts empty.
    if (keptAside (home).existsAsFile())
    {
        EXPECT_EQ (keptAside (home).loadFileAsString(), juce::String (text));
        EXPECT_FALSE (settings->containsKey ("favourites"));
        EXPECT_EQ (notice, "Unreadable Settings.xml kept aside: defaults used");
        return;
    }
    // Otherwise the file stays as it was, never handed to JUCE, and its sound values are held.
    EXPECT_EQ (file.loadFileAsString(), juce::String (text));
    EXPECT_EQ (notice, "");
    EXPECT_EQ (settings->getValue ("favourites"), "kept");
    EXPECT_FALSE (settings->saveIfNeeded() && settings->needsToBeSaved());
    EXPECT_EQ (file.loadFileAsString(), juce::String (text));
}
} // namespace
