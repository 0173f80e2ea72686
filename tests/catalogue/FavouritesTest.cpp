/*
 * Checks the list of starred plug-ins, which the settings file keeps as one value with an
 * identifier per line. Tests that touch the file make a TemporaryHome first, so that
 * openSettingsFile and the functions built on it work below that folder. They put a starting value
 * in the file, change it through toggleFavourite or followScannedBundles, then compare both the
 * loaded list and the file's own text. The hand-over from a bundle's star to its plug-in types is
 * also tested on plain lists, without a file.
 */
#include "catalogue/BrowserRows.h"
#include "catalogue/Favourites.h"
#include "processor/RecentPlugins.h"
#include "processor/SettingsFile.h"
#include "tests/JucePrinters.h"
#include "tests/TemporaryHome.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
using namespace trelka::plugin;

// Must name the same path that openSettingsFile uses: a missing file reads as an empty string, and
// two empty strings would compare equal. The first test guards against that by asserting that the
// text is not empty.
juce::File settingsFile (const trelka::test::TemporaryHome& home)
{
    return home.get().getChildFile (".config/Corvane Audio/Trelka/Settings.xml");
}

// Writes the raw value without going through toggleFavourite, so a test can begin with blank lines
// or duplicates. Saving at once matters because the tests read the file's text straight
// afterwards.
void storeFavourites (const juce::String& value)
{
    const auto settings = openSettingsFile();
    settings->setValue ("favourites", value);
    settings->saveIfNeeded();
}

TEST (Favourites, StarredAndUnstarredTheSettingsFileIsAsItWas)
{
    juce::PluginDescription recent;
    recent.pluginFormatName = "VST3";
    recent.name = "Recent";
    recent.fileOrIdentifier = "/v/Recent.vst3";

    // In the third case "a\nb" loses b and gets it back at the end, which gives the same text.
    // Starring a again instead would give "b\na", so only the last identifier can make this round
    // trip.
    const struct
    {
        const char* label;
        bool withFavourites;
        const char* identifier;
    } cases[] = {
        { "the first favourite", false, "VST3-New-1-2" },
        { "one more after others", true, "VST3-New-1-2" },
        { "the last one unstarred and starred again", true, "b" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const trelka::test::TemporaryHome home;
        addRecentPlugin (recent); // a file with another value in it
        if (c.withFavourites)
            storeFavourites ("a\nb");
        // The whole text is compared, not just the list: in the first case the value was not there
        // before, so removing the only star must leave no empty value behind.
        const auto before = settingsFile (home).loadFileAsString();
        ASSERT_TRUE (before.isNotEmpty());

        const bool wasFavourite = loadFavourites().contains (c.identifier);
        toggleFavourite (c.identifier);
        EXPECT_NE (loadFavourites().contains (c.identifier), wasFavourite);
        toggleFavourite (c.identifier);
        EXPECT_EQ (settingsFile (home).loadFileAsString(), before);
        EXPECT_EQ (loadRecentPlugins().size(), 1u);
    }
}

TEST (Favourites, StoredOnePerLineInTheOrderStarred)
{
    const trelka::test::TemporaryHome home;
    EXPECT_TRUE (loadFavourites().isEmpty());

    storeFavourites ("x\n\n   \ny\nx\n");
    // A duplicate x survives loading, which sets up the removal of both copies below.
    EXPECT_EQ (loadFavourites(), (juce::StringArray { "x", "y", "x" })); // blank lines dropped

    // Unstarring removes every copy; starring again appends one at the end.
    toggleFavourite ("x");
    EXPECT_EQ (loadFavourites(), juce::StringArray { "y" });
    toggleFavourite ("x");
    EXPECT_EQ (loadFavourites(), (juce::StringArray { "y", "x" }));
    EXPECT_EQ (openSettingsFile()->getValue ("favourites"), "y\nx");

    // Identifiers compare exactly.
    toggleFavourite ("X");
    // Had the comparison ignored case, this toggle would have removed x instead of adding X.
    EXPECT_EQ (loadFavourites(), (juce::StringArray { "y", "x", "X" }));
}

TEST (Favourites, ABundlesStarPassesToThePlugInsItsScanFound)
{
    // Two types made for the same bundle share a file path and differ in name and uniqueId.
    const auto typeIn = [] (const juce::String& bundle, const juce::String& name)
    {
        juce::PluginDescription type;
        type.pluginFormatName = "VST3";
        type.name = name;
        type.fileOrIdentifier = "/v/" + bundle + ".vst3";
        type.uniqueId = name.hashCode();
        return type;
    };
    const auto entry = [] (const juce::String& bundle, int state, std::vector<juce::PluginDescription> types)
    {
        CatalogueEntry e;
        e.bundle = juce::File ("/v/" + bundle + ".vst3");
        e.state = state;
        e.descriptions = std::move (types);
        return e;
    };
    const auto duoA = typeIn ("Duo", "Duo A"), duoB = typeIn ("Duo", "Duo B");
    const auto idA = descriptionIdentifier (duoA), idB = descriptionIdentifier (duoB);
    const std::vector<CatalogueEntry> entries { entry ("Duo", CatalogueEntry::scanned, { duoA, duoB }),
                                                entry ("Later", CatalogueEntry::listed, {}),
                                                entry ("Bad", CatalogueEntry::failed, {}) };

    // Only a scanned bundle's "file:" entry is replaced, by its types. In the second case idA
    // takes the bundle's place while idB, already in the list, is not added twice.
    const struct
    {
        const char* what;
        juce::StringArray before, after;
    } cases[] = {
        { "in its place, in the scanner's order", { "x", "file:/v/Duo.vst3", "y" }, { "x", idA, idB, "y" } },
        { "a type starred already keeps its place", { "file:/v/Duo.vst3", idB }, { idA, idB } },
        { "not scanned yet, or failed: kept", { "file:/v/Later.vst3", "file:/v/Bad.vst3" },
          { "file:/v/Later.vst3", "file:/v/Bad.vst3" } },
        { "a bundle no longer there: kept", { "file:/v/Gone.vst3" }, { "file:/v/Gone.vst3" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (favouritesAfterScans (c.before, entries), c.after);
    }

    // Stored once handed on.
    const trelka::test::TemporaryHome home;
    storeFavourites ("file:/v/Later.vst3");
    // Later is only listed, so its entry comes back unchanged. Once Duo's star is appended, the
    // next call swaps it for both types, and the load after that shows the result was stored.
    EXPECT_EQ (followScannedBundles (entries), juce::StringArray { "file:/v/Later.vst3" });
    toggleFavourite ("file:/v/Duo.vst3");
    EXPECT_EQ (followScannedBundles (entries), (juce::StringArray { "file:/v/Later.vst3", idA, idB }));
    EXPECT_EQ (loadFavourites(), (juce::StringArray { "file:/v/Later.vst3", idA, idB }));
}

TEST (Favourites, TheSettingsFileIsReplacedNotWrittenInPlace)
{
    const trelka::test::TemporaryHome home;
    toggleFavourite ("a");
    const auto first = settingsFile (home).loadFileAsString();
    const auto kept = home.get().getChildFile ("kept.xml");
    // The hard link is a second name for the same file on disk. Writing in place would change
    // kept.xml too; putting a new file under the settings name leaves the old contents reachable
    // here.
    ASSERT_EQ (link (settingsFile (home).getFullPathName().toRawUTF8(), kept.getFullPathName().toRawUTF8()), 0);

    toggleFavourite ("b");
    EXPECT_EQ (kept.loadFileAsString(), first);
    EXPECT_EQ (loadFavourites(), (juce::StringArray { "a", "b" }));
}
} // namespace
