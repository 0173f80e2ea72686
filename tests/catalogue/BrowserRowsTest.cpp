/*
 * Checks the logic behind the plug-in browser as plain functions, with no window and no scanner
 * process. Catalogue entries, recent types and favourites go in through BrowserSources and come
 * out as rows, which a tab chooses, a search narrows and a sort orders. The later tests take over
 * from there: which row stays selected, what a key does to it, what the status line says and where
 * everything is drawn. Entries are built in memory under made-up paths, and each test makes its
 * own, so the tests can run in any order.
 */
#include "catalogue/BrowserKeys.h"
#include "catalogue/BrowserLayout.h"
#include "catalogue/BrowserRows.h"
#include "catalogue/BrowserStatus.h"
#include "catalogue/Favourites.h"
#include "references/BuiltinReferences.h"
#include "references/ReferenceSpec.h"
#include "tests/JucePrinters.h"

#include <gtest/gtest.h>

namespace
{
using namespace trelka::plugin;

// The id is a hash of name and maker and respects letter case, so "Kept" and "kept" by one maker
// are different plug-ins. The favourites test depends on that.
juce::PluginDescription type (const juce::String& name, const juce::String& maker, const juce::String& bundle,
                              const juce::String& category = "Fx", const juce::String& version = "1.0")
{
    juce::PluginDescription d;
    d.pluginFormatName = "VST3";
    d.name = name;
    d.manufacturerName = maker;
    d.category = category;
    d.version = version;
    d.fileOrIdentifier = "/v/" + bundle + ".vst3";
    d.uniqueId = (name + maker).hashCode();
    return d;
}

// Needs at least one description: the bundle, name and vendor of the entry are taken from the
// first.
CatalogueEntry scanned (std::vector<juce::PluginDescription> descriptions)
{
    CatalogueEntry entry;
    entry.bundle = juce::File (descriptions.front().fileOrIdentifier);
    entry.state = CatalogueEntry::scanned;
    entry.name = descriptions.front().name;
    entry.vendor = descriptions.front().manufacturerName;
    // Moved last, because the lines above still read the first description.
    entry.descriptions = std::move (descriptions);
    return entry;
}

// An entry without descriptions, as a bundle has before its scan or after a failed one, so its row
// can draw on nothing but the entry's own fields.
CatalogueEntry bundleEntry (const juce::String& name, int state, const juce::String& problem = {})
{
    CatalogueEntry entry;
    entry.bundle = juce::File ("/v/" + name + ".vst3");
    entry.name = name;
    entry.vendor = "Vendor";
    entry.state = state;
    entry.problem = problem;
    return entry;
}

// Keeps the order and any duplicates, so comparing the result checks the sorting as well as the
// choice of rows.
juce::StringArray namesOf (const std::vector<BrowserRow>& rows)
{
    juce::StringArray names;
    for (const auto& row : rows)
        names.add (row.name);
    return names;
}

// The separator appears only when there is text on both sides of it: a missing version or category
// takes the dash away too, and with neither the text is empty.
TEST (BrowserRows, TypeText)
{
    const struct
    {
        bool instrument;
        const char* category;
        const char* version;
        const char* text;
    } cases[] = {
        { false, "Fx|EQ", "2.1.0", "FX / EQ  -  V2.1.0" },
        { false, "", "1.0", "V1.0" },
        { false, "Fx|Delay|Stereo", "", "FX / DELAY / STEREO" },
        { false, "fx|eq", "1.0b", "FX / EQ  -  V1.0b" },   // the version as it is
        { true, "Instrument|Synth", "3", "INSTRUMENT  -  V3" }, // the category is not shown
        { true, "", "", "INSTRUMENT" },
        { false, "", "", "" },
    };
    for (const auto& c : cases)
    {
        auto d = type ("P", "M", "P", c.category, c.version);
        d.isInstrument = c.instrument;
        EXPECT_EQ (typeText (d), c.text) << c.category << " " << c.version;
    }
}

// A scanned bundle gives one row for each type it holds, the others one row for the bundle itself:
// 2 + 1 + 1 = 4 rows from three entries.
TEST (BrowserRows, InstalledRowsFromEachEntryState)
{
    const auto rows = installedRows ({
        scanned ({ type ("Two", "Maker", "Pair"), type ("One", "Maker", "Pair", "Fx|EQ", "2") }),
        bundleEntry ("Broken", CatalogueEntry::failed, "crashes when it opens (code 3)"),
        bundleEntry ("Fresh", CatalogueEntry::listed),
    });

    // Stops the test here on a wrong count, since the checks below index the rows directly.
    ASSERT_EQ (rows.size(), 4u);
    // A scanned bundle gives its types in the scanner's order.
    EXPECT_EQ (rows[0].name, "Two");
    EXPECT_EQ (rows[1].name, "One");
    EXPECT_EQ (rows[1].type, "FX / EQ  -  V2");
    // A scanned type is known by its description, which is enough to load it, so the row carries
    // no file.
    EXPECT_EQ (rows[1].identifier, rows[1].description.createIdentifierString());
    EXPECT_TRUE (rows[1].loadable);
    EXPECT_FALSE (rows[1].loadAsFile);
    EXPECT_EQ (rows[1].file, juce::File());

    EXPECT_EQ (rows[2].type, "FAILS TO OPEN: CRASHES WHEN IT OPENS (CODE 3)");
    EXPECT_EQ (rows[2].maker, "Vendor");
    // With no description to identify it, the bundle goes by "file:" and its path. A favourite set
    // on such a row stores this same text.
    EXPECT_EQ (rows[2].identifier, "file:/v/Broken.vst3");
    EXPECT_FALSE (rows[2].loadable);
    // How a row would be loaded and whether it may be loaded are separate: a failed bundle still
    // counts as a file, but is not loadable.
    EXPECT_TRUE (rows[2].loadAsFile);
    EXPECT_EQ (rows[2].file, juce::File ("/v/Broken.vst3"));

    EXPECT_EQ (rows[3].type, "NOT SCANNED YET");
    // An unscanned bundle may be loaded, by its file, as its description is still empty.
    EXPECT_TRUE (rows[3].loadable);
    EXPECT_TRUE (rows[3].loadAsFile);
    EXPECT_EQ (rows[3].description.name, "");
}

// Rows and references are matched by index, so a change of order in either list alone fails here.
TEST (BrowserRows, TenReferenceRowsInTheReferenceListsOrder)
{
    const auto rows = referenceRows();
    const auto references = trelka::builtinReferences();
    ASSERT_EQ (rows.size(), 10u);
    for (size_t i = 0; i < rows.size(); ++i)
    {
        SCOPED_TRACE (references[i].first);
        juce::PluginDescription description;
        // The expected name and identifier come from resolving the "builtin:" text, so a row must
        // agree with what that text leads to.
        ASSERT_TRUE (trelka::describeReference ("builtin:" + references[i].first, description));
        EXPECT_EQ (rows[i].name, description.name);
        EXPECT_EQ (rows[i].description.fileOrIdentifier, "builtin:" + references[i].first);
        EXPECT_EQ (rows[i].identifier, description.createIdentifierString());
        EXPECT_EQ (rows[i].type, "REFERENCE  -  " + references[i].second.toUpperCase());
        EXPECT_TRUE (rows[i].loadable);
        EXPECT_FALSE (rows[i].loadAsFile);
    }
}

// Each word may match anywhere in the name or the maker, ignoring case, and different words may
// match in different columns. "Equaliser" by "COMPANY" passes "eq comp" with one word from each,
// and "Compressor" finds its "eq" inside "Tequila".
TEST (BrowserRows, SearchNeedsEveryWordInTheNameOrTheMaker)
{
    BrowserSources sources;
    sources.entries = {
        scanned ({ type ("Zeq Comp", "Plain", "A") }),
        scanned ({ type ("Equaliser", "COMPANY", "B") }),       // the words in different columns
        scanned ({ type ("Compressor", "Tequila Audio", "C") }), // inside longer words
        scanned ({ type ("EQ", "Maker", "D") }),                // only one word
        scanned ({ type ("Gate", "Maker", "E", "Eq|Comp") }),   // the TYPE column is not searched
        scanned ({ type ("comp eq", "", "F") }),
    };

    // The expected names are in sorted order, ignoring case. A blank search has no words to fail,
    // so it keeps all six rows, while "gate" as a third word leaves none.
    const std::pair<const char*, juce::StringArray> cases[] = {
        { "  eq   comp ", { "comp eq", "Compressor", "Equaliser", "Zeq Comp" } },
        { "EQ COMP", { "comp eq", "Compressor", "Equaliser", "Zeq Comp" } },
        { "", { "comp eq", "Compressor", "EQ", "Equaliser", "Gate", "Zeq Comp" } },
        { "    ", { "comp eq", "Compressor", "EQ", "Equaliser", "Gate", "Zeq Comp" } },
        { "tequila", { "Compressor" } },
        { "eq comp gate", {} },
    };
    for (const auto& [search, names] : cases)
        EXPECT_EQ (namesOf (rowsForTab (installedTab, sources, search)), names) << "\"" << search << "\"";

    // Runs of spaces must not give empty words.
    EXPECT_EQ (searchWords ("  eq   comp "), (juce::StringArray { "eq", "comp" }));
}

TEST (BrowserRows, TabsSortByNameExceptRecentWhichKeepsItsOrder)
{
    BrowserSources sources;
    // "Alpha" and "alpha" compare as equal, so only a stable sort is sure to leave the first
    // bundle's type ahead of the second bundle's row.
    sources.entries = { scanned ({ type ("beta", "M", "B"), type ("Alpha", "M", "B") }), bundleEntry ("alpha", CatalogueEntry::listed) };
    sources.recent = { type ("Zed EQ", "M", "Z"), type ("Alpha EQ", "M", "A"), type ("Mid", "M", "M"), type ("beta eq", "M", "B") };

    // Equal names ignoring case keep the catalogue's order.
    EXPECT_EQ (namesOf (rowsForTab (installedTab, sources, "")), (juce::StringArray { "Alpha", "alpha", "beta" }));
    EXPECT_EQ (namesOf (rowsForTab (recentTab, sources, "")), (juce::StringArray { "Zed EQ", "Alpha EQ", "Mid", "beta eq" }));
    // The search drops "Mid" and leaves the others in their places.
    EXPECT_EQ (namesOf (rowsForTab (recentTab, sources, "eq")), (juce::StringArray { "Zed EQ", "Alpha EQ", "beta eq" }));

    const auto recent = rowsForTab (recentTab, sources, "Mid");
    ASSERT_EQ (recent.size(), 1u);
    EXPECT_EQ (recent[0].type, "RECENT  -  FX  -  V1.0");

    // Sorted here by the same rule instead of written out, so the check holds whatever the
    // references are called.
    auto references = referenceRows();
    std::stable_sort (references.begin(), references.end(), [] (const BrowserRow& a, const BrowserRow& b)
                      { return a.name.compareIgnoreCase (b.name) < 0; });
    EXPECT_EQ (namesOf (rowsForTab (referencesTab, sources, "")), namesOf (references));
}

// A favourite is a stored identifier, and the tab shows the installed and reference rows whose
// identifier is among them.
TEST (BrowserRows, FavouritesAreInstalledAndReferenceRowsWithAStar)
{
    const auto gain = referenceRows()[0];
    const auto listedEntry = bundleEntry ("Fresh", CatalogueEntry::listed);

    BrowserSources sources;
    sources.entries = { listedEntry, scanned ({ type ("Kept", "M", "K"), type ("Other", "M", "K") }) };
    // The last favourite differs from "Kept" in case alone. Identifiers are compared exactly, so
    // it matches no row and adds nothing to the tab.
    sources.favourites = { "file:/v/Fresh.vst3", gain.identifier, descriptionIdentifier (type ("Kept", "M", "K")),
                           descriptionIdentifier (type ("kept", "M", "K")) };
    ASSERT_EQ (gain.name, "Reference Gain");
    EXPECT_EQ (namesOf (rowsForTab (favouritesTab, sources, "")), (juce::StringArray { "Fresh", "Kept", "Reference Gain" }));

    // Once the bundle is scanned its types carry description identifiers: the file's star matches
    // nothing until it is handed on to them.
    sources.entries[0] = scanned ({ type ("Fresh", "Vendor", "Fresh") });
    EXPECT_EQ (namesOf (rowsForTab (favouritesTab, sources, "")), (juce::StringArray { "Kept", "Reference Gain" }));
    // Hands the star of "file:/v/Fresh.vst3" on to the type found in that bundle, which brings
    // "Fresh" back. The other stars still match their rows.
    sources.favourites = favouritesAfterScans (sources.favourites, sources.entries);
    EXPECT_EQ (namesOf (rowsForTab (favouritesTab, sources, "")), (juce::StringArray { "Fresh", "Kept", "Reference Gain" }));

    sources.favourites.clear();
    EXPECT_TRUE (rowsForTab (favouritesTab, sources, "").empty());
}

// While there are rows one of them is selected, so -1 becomes 0 and 7 of 5 becomes the last index,
// 4. Without rows the selection is -1.
TEST (BrowserRows, SelectionAfterARebuild)
{
    const struct
    {
        int selected, rows, kept;
    } cases[] = {
        { -1, 5, 0 }, { 0, 5, 0 }, { 4, 5, 4 }, { 7, 5, 4 }, { 3, 0, -1 }, { -1, 0, -1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (clampSelection (c.selected, c.rows), c.kept) << c.selected << " of " << c.rows;
}

// The identifier decides first. Only when it is gone does the old index count, held within the new
// rows: index 2 with a single row left becomes 0.
TEST (BrowserRows, TheSelectionFollowsItsIdentifierThroughARebuild)
{
    // The prefix keeps identifiers different from names, so a lookup that compared names by
    // mistake would find nothing.
    const auto rowsNamed = [] (const juce::StringArray& names)
    {
        std::vector<BrowserRow> rows;
        for (const auto& name : names)
            rows.push_back ({ name, "", "", "id:" + name });
        return rows;
    };
    const struct
    {
        const char* what;
        juce::StringArray rows;
        const char* identifier;
        int selected, expected;
    } cases[] = {
        { "a row sorted in before it", { "A", "B", "C", "D" }, "id:C", 1, 2 },
        { "rows searched away before it", { "C", "D" }, "id:C", 2, 0 },
        { "gone: the index is kept", { "A", "B", "D" }, "id:C", 2, 2 },
        { "gone, past the end", { "A" }, "id:C", 2, 0 },
        { "nothing selected yet", { "A", "B" }, "", -1, 0 },
        { "no rows", {}, "id:C", 2, -1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (selectionAfterRebuild (rowsNamed (c.rows), c.identifier, c.selected), c.expected) << c.what;
}

// The parts come in a fixed order: count, scan progress, failures, status. Failed bundles are part
// of the count, so 41 scanned and 1 failed give 42. Zero takes the plural, and the verbs follow
// the number of failures.
TEST (BrowserStatus, CountsFailuresInTheirGrammaticalNumber)
{
    const auto entries = [] (int scannedCount, int failedCount)
    {
        std::vector<CatalogueEntry> made;
        for (int i = 0; i < scannedCount; ++i)
            made.push_back (scanned ({ type ("P" + juce::String (i), "M", "P" + juce::String (i)) }));
        for (int i = 0; i < failedCount; ++i)
            made.push_back (bundleEntry ("F" + juce::String (i), CatalogueEntry::failed, "p"));
        return made;
    };

    const struct
    {
        std::vector<CatalogueEntry> entries;
        PluginCatalogue::Progress progress;
        const char* status;
        const char* text;
    } cases[] = {
        { {}, {}, "", "0 VST3 BUNDLES" },
        { entries (1, 0), {}, "", "1 VST3 BUNDLE" },
        { entries (3, 0), {}, "", "3 VST3 BUNDLES" },
        { entries (0, 1), {}, "", "1 VST3 BUNDLE  -  1 FAILS TO OPEN AND IS KEPT OUT" },
        { entries (2, 1), {}, "", "3 VST3 BUNDLES  -  1 FAILS TO OPEN AND IS KEPT OUT" },
        { entries (1, 2), {}, "", "3 VST3 BUNDLES  -  2 FAIL TO OPEN AND ARE KEPT OUT" },
        { entries (41, 1), { true, 2, 10 }, "",
          "42 VST3 BUNDLES  -  SCANNING 2 / 10, EACH IN ITS OWN PROCESS  -  1 FAILS TO OPEN AND IS KEPT OUT" },
        { entries (2, 0), {}, "the scanner is missing (TrelkaScanner)", "2 VST3 BUNDLES  -  THE SCANNER IS MISSING (TRELKASCANNER)" },
        { entries (0, 2), { true, 0, 2 }, "the temporary folder is missing",
          "2 VST3 BUNDLES  -  SCANNING 0 / 2, EACH IN ITS OWN PROCESS  -  2 FAIL TO OPEN AND ARE KEPT OUT  -  THE TEMPORARY FOLDER IS MISSING" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (browserStatus (c.entries, c.progress, c.status), c.text);
}

// Arrow and page keys give the row to select, held within the list, while return and escape pass
// the selected row through. A key the browser does not use gives none with row -1, whatever was
// selected.
TEST (BrowserKeys, MoveWithinTheRowsAndLeaveModifiedKeysToTheSearchBox)
{
    using juce::KeyPress;
    const juce::ModifierKeys none, shift (juce::ModifierKeys::shiftModifier), ctrl (juce::ModifierKeys::ctrlModifier),
        alt (juce::ModifierKeys::altModifier);

    // A page is the number of whole rows in the viewport, so 230 px still move by 10. From row 25
    // a page down would reach 35 and stops at 29, the last of 30. With no rows a select action
    // carries -1, so its row is not always a valid index.
    const struct
    {
        const char* label;
        KeyPress key;
        int selected, viewportHeight, rows;
        BrowserKeyAction::Kind kind;
        int row;
    } cases[] = {
        { "down with nothing selected", KeyPress (KeyPress::downKey), -1, 220, 30, BrowserKeyAction::select, 0 },
        { "down", KeyPress (KeyPress::downKey), 3, 220, 30, BrowserKeyAction::select, 4 },
        { "down on the last row", KeyPress (KeyPress::downKey), 29, 220, 30, BrowserKeyAction::select, 29 },
        { "up on the first row", KeyPress (KeyPress::upKey), 0, 220, 30, BrowserKeyAction::select, 0 },
        { "up with nothing selected", KeyPress (KeyPress::upKey), -1, 220, 30, BrowserKeyAction::select, 0 },
        // 220 px hold 220 / 22 = 10 rows.
        { "page down", KeyPress (KeyPress::pageDownKey), 0, 220, 30, BrowserKeyAction::select, 10 },
        { "page down near the end", KeyPress (KeyPress::pageDownKey), 25, 220, 30, BrowserKeyAction::select, 29 },
        { "page up", KeyPress (KeyPress::pageUpKey), 15, 220, 30, BrowserKeyAction::select, 5 },
        { "page up near the start", KeyPress (KeyPress::pageUpKey), 4, 220, 30, BrowserKeyAction::select, 0 },
        { "page down in 230 px", KeyPress (KeyPress::pageDownKey), 0, 230, 30, BrowserKeyAction::select, 10 },
        { "down with no rows", KeyPress (KeyPress::downKey), -1, 220, 0, BrowserKeyAction::select, -1 },
        { "return", KeyPress (KeyPress::returnKey), 7, 220, 30, BrowserKeyAction::load, 7 },
        { "escape", KeyPress (KeyPress::escapeKey), 7, 220, 30, BrowserKeyAction::close, 7 },
        { "shift down", KeyPress (KeyPress::downKey, shift, 0), 3, 220, 30, BrowserKeyAction::none, -1 },
        { "ctrl up", KeyPress (KeyPress::upKey, ctrl, 0), 3, 220, 30, BrowserKeyAction::none, -1 },
        { "alt return", KeyPress (KeyPress::returnKey, alt, 0), 3, 220, 30, BrowserKeyAction::none, -1 },
        { "a letter", KeyPress ('k', none, 'k'), 3, 220, 30, BrowserKeyAction::none, -1 },
        { "home", KeyPress (KeyPress::homeKey), 3, 220, 30, BrowserKeyAction::none, -1 },
    };
    for (const auto& c : cases)
    {
        const auto action = browserKeyAction (c.key, c.selected, c.viewportHeight, c.rows);
        EXPECT_EQ (action.kind, c.kind) << c.label;
        EXPECT_EQ (action.row, c.row) << c.label;
    }
}

// Tabs run from the left edge with 12 px between them: 14 + 60 + 12 = 86, then 86 + 70 + 12 = 168.
// Keys are placed from the right edge backwards, the last at 800 - 14 - 40 = 746 and the one
// before it at 746 - 18 - 70 = 658.
TEST (BrowserLayout, KeysFromBothEdgesAndTheListBelowTheSearchBox)
{
    const auto layout = browserLayout (800, 500, { 60, 70, 50, 80 }, { 90, 50, 70, 40 });
    const juce::Rectangle<int> tabs[] = { { 14, 8, 60, 16 }, { 86, 8, 70, 16 }, { 168, 8, 50, 16 }, { 230, 8, 80, 16 } };
    // CLOSE ends at 800 - 14; each key ends 18 px left of the next one's start.
    const juce::Rectangle<int> keys[] = { { 482, 8, 90, 16 }, { 590, 8, 50, 16 }, { 658, 8, 70, 16 }, { 746, 8, 40, 16 } };
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ (layout.tabs[i], tabs[i]) << i;
        EXPECT_EQ (layout.keys[i], keys[i]) << i;
    }
    EXPECT_EQ (layout.search, juce::Rectangle<int> (14, 32, 772, 26));
    // The list starts 8 px below the search box, 32 + 26 + 8 = 66, and ends at 474, which leaves
    // 26 px of the height free beneath it.
    EXPECT_EQ (layout.viewport, juce::Rectangle<int> (10, 66, 780, 408));

    // A list 600 px wide: 600 / 3 = 200 and 600 / 4 = 150.
    const auto columns = listColumns (600);
    EXPECT_EQ (columns.nameX, 30);
    EXPECT_EQ (columns.nameWidth, 200);
    EXPECT_EQ (columns.makerX, 230);
    EXPECT_EQ (columns.makerWidth, 150);
    EXPECT_EQ (columns.typeX, 380);
    // The type column takes what the others leave. The 38 is the 30 px before the name and 8 px at
    // the right end: 380 + 212 = 592 of 600.
    EXPECT_EQ (columns.typeWidth, 600 - 200 - 150 - 38);
    EXPECT_EQ (listColumns (100).typeWidth, 100 - 33 - 25 - 38); // divisions round toward zero
}

// Rows are 22 px high, so row n covers 22n to 22n + 22. A row already in full view leaves the top
// alone; otherwise the view moves just until the row's nearer edge meets its own.
TEST (BrowserLayout, ScrollOnlyAsFarAsTheSelectedRowNeeds)
{
    const struct
    {
        int selected, viewTop, viewHeight, top;
    } cases[] = {
        { 0, 0, 220, 0 },     // visible: no scroll
        { 9, 0, 220, 0 },     // 198..220 is the last row that fits
        { 10, 0, 220, 22 },   // 220..242: its bottom becomes the view's bottom
        { 3, 100, 220, 66 },  // above: its top becomes the view's top
        { 5, 110, 220, 110 }, // exactly at the top
        { 20, 0, 100, 362 },  // 440 + 22 - 100
    };
    for (const auto& c : cases)
        EXPECT_EQ (scrolledTop (c.selected, c.viewTop, c.viewHeight), c.top) << c.selected << " from " << c.viewTop;
}
} // namespace
