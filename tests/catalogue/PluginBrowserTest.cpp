/*
 * Drives the plug-in browser as a user would and checks its rows, its selection and what it hands
 * to the main view. A test opens it for a slot, sends keys, mouse events or search text straight
 * to the components, and reads the result from the browser or from the loads that its onLoad
 * callback recorded. The catalogue behind it is filled from a prepared cache. A double click's
 * load and the removal of an unstarred row arrive through the message loop, so those tests must
 * pump it before they look.
 */
#include "CachedBundles.h"
#include "CatalogueHome.h"

#include "catalogue/BrowserList.h"
#include "catalogue/Favourites.h"
#include "catalogue/PluginBrowser.h"
#include "tests/JucePrinters.h"
#include "ui/Fonts.h"
#include "ui/Theme.h"

namespace
{
using namespace trelka::plugin;
using trelka::test::pumpUntil;

// The position is local to the component, since it is both the event's target and its originator.
// The press has the same place and time as the event itself, so it reads as a click without a
// drag.
juce::MouseEvent mouseAt (juce::Component& component, juce::Point<float> position, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), position, juce::ModifierKeys::leftButtonModifier,
             1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component, now, position, now, clicks, false };
}

juce::StringArray namesOf (const std::vector<PluginBrowser::Row>& rows)
{
    juce::StringArray names;
    for (const auto& row : rows)
        names.add (row.name);
    return names;
}

// Holds a copy of the row, so a test can still check it after the browser has rebuilt its own
// rows.
struct Load
{
    int slot;
    PluginBrowser::Row row;
};

// A browser over bundles the cache already describes (scanned Alpha, Beta, Delta, Gamma and 26
// more named Pn, failed Broken) and one bundle nobody has scanned (Fresh); the catalogue's scanner
// is missing, so nothing is ever scanned. The browser is 312 px high: its list is 220 px, ten rows.
class BrowserFixture : public ::testing::Test
{
protected:
    BrowserFixture()
    {
        juce::StringArray scanned { "Alpha", "Beta", "Delta", "Gamma" };
        // P10 to P35 are two-digit names, so they sort in number order after the six others, and a
        // search for P1 finds exactly ten, P10 to P19.
        for (int i = 10; i < 36; ++i)
            scanned.add ("P" + juce::String (i));
        trelka::test::writeCachedBundles (vst3, scanned, { "Broken" });
        // The bundle folder exists but the cache does not describe it, which is what makes Fresh a
        // row not yet scanned.
        vst3.getChildFile ("Fresh.vst3/Contents").createDirectory();

        catalogue = std::make_shared<PluginCatalogue> (home.get().getChildFile ("TrelkaScanner"), 2000);
        browser = std::make_unique<PluginBrowser> (catalogue);
        browser->setSize (700, 312);
        browser->onLoad = [this] (int slot, const PluginBrowser::Row& row) { loads.push_back ({ slot, row }); };
    }

    // Names are in row order, so the result is the row's index, or -1 when no row has the name.
    // Callers that turn it into a size_t need the row to be there.
    int rowNamed (const juce::String& name) const { return namesOf (browser->getRows()).indexOf (name); }

    // Finds the list by type, as the component viewed by the browser's viewport. The reference is
    // good only while this browser lives, so fetch it again after the browser is replaced.
    PluginBrowser::List& list() const
    {
        for (auto* child : browser->getChildren())
            if (auto* viewport = dynamic_cast<juce::Viewport*> (child))
                return *dynamic_cast<PluginBrowser::List*> (viewport->getViewedComponent());
        throw std::logic_error ("no list");
    }

    // Looks a key up by the exact text it shows, and throws when there is none, so a renamed key
    // fails the test rather than leading to a null pointer.
    trelka::ui::TextKey& key (const juce::String& text) const
    {
        for (auto* child : browser->getChildren())
            if (auto* found = dynamic_cast<trelka::ui::TextKey*> (child); found != nullptr && found->getText() == text)
                return *found;
        throw std::logic_error ("no key " + text.toStdString());
    }

    // Sends only the release, inside the key's bounds; that is enough to trigger a TextKey.
    void click (trelka::ui::TextKey& target) const
    {
        target.mouseUp (mouseAt (target, { 2.0f, 2.0f }));
    }

    // Members are destroyed in reverse order, so the browser goes before the catalogue, and the
    // home folder and the fonts outlast both. Keep this order when adding members.
    std::shared_ptr<trelka::ui::PellunFonts::FontSet> fonts = trelka::ui::fontSet();
    trelka::test::TemporaryHome home;
    juce::File vst3 = home.get().getChildFile (".vst3");
    std::shared_ptr<PluginCatalogue> catalogue;
    std::unique_ptr<PluginBrowser> browser;
    std::vector<Load> loads;
};

TEST_F (BrowserFixture, HiddenUntilOpenedForASlot)
{
    EXPECT_FALSE (browser->isVisible());
    // Rows are built on opening, not on construction; until then -1 stands for no selection.
    EXPECT_TRUE (browser->getRows().empty());
    EXPECT_EQ (browser->getSelected(), -1);

    // The second argument decides whether UNLOAD is enabled: false here, true in the last opening
    // below.
    browser->openFor (1, false);
    EXPECT_TRUE (browser->isVisible());
    EXPECT_EQ (browser->getSlot(), 1);
    EXPECT_FALSE (key ("UNLOAD").isEnabled());
    // Four named bundles and 26 numbered ones are scanned; the last two are Broken and Fresh,
    // which are listed as well.
    EXPECT_EQ (browser->getRows().size(), 4u + 26u + 2u);
    EXPECT_EQ (browser->getSelected(), 0);
    EXPECT_TRUE (key ("INSTALLED").isOn());
    EXPECT_FALSE (key ("REFERENCES").isOn());

    browser->close();
    EXPECT_FALSE (browser->isVisible());
    // Closing a browser that is already closed must change nothing.
    browser->close();
    EXPECT_FALSE (browser->isVisible());

    browser->openFor (0, true);
    EXPECT_TRUE (key ("UNLOAD").isEnabled());
    EXPECT_EQ (browser->getSlot(), 0);
}

TEST_F (BrowserFixture, OnlyALoadableRowIsHandedOver)
{
    browser->openFor (1, true);
    const auto rows = browser->getRows();

    // The indices cover both ends: -1 is what an empty selection gives, and rows.size(), 32, is
    // one past the last valid row, 31.
    const struct
    {
        int index;
        const char* loaded; // name of the row loaded, or nothing
    } cases[] = {
        { rowNamed ("Broken"), nullptr },
        { -1, nullptr },
        { (int) rows.size(), nullptr },
        { rowNamed ("Fresh"), "Fresh" },
        { rowNamed ("Beta"), "Beta" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.index);
        // Opened again for each case, because a successful load closes the browser while a refused
        // one leaves it open.
        browser->openFor (1, true);
        loads.clear();
        browser->loadRow (c.index);
        if (c.loaded == nullptr)
        {
            EXPECT_TRUE (loads.empty());
            EXPECT_TRUE (browser->isVisible());
            continue;
        }
        ASSERT_EQ (loads.size(), 1u);
        EXPECT_EQ (loads[0].slot, 1);
        EXPECT_EQ (loads[0].row.name, c.loaded);
        EXPECT_FALSE (browser->isVisible());
    }

    // What the main view needs to load each kind of row.
    browser->openFor (0, true);
    loads.clear();
    browser->loadRow (rowNamed ("Fresh"));
    browser->openFor (0, true);
    browser->loadRow (rowNamed ("Beta"));
    ASSERT_EQ (loads.size(), 2u);
    // A bundle without a scan has no description to load from, so its row hands over the file; a
    // scanned one hands over the description with its path.
    EXPECT_TRUE (loads[0].row.loadAsFile);
    EXPECT_EQ (loads[0].row.file, vst3.getChildFile ("Fresh.vst3"));
    EXPECT_FALSE (loads[1].row.loadAsFile);
    EXPECT_EQ (loads[1].row.description.fileOrIdentifier, vst3.getChildFile ("Beta.vst3").getFullPathName());
}

TEST_F (BrowserFixture, KeysMoveTheSelectionAPageAtATime)
{
    browser->openFor (0, false);
    ASSERT_EQ (browser->getSelected(), 0);

    EXPECT_TRUE (browser->keyPressed (juce::KeyPress (juce::KeyPress::pageDownKey)));
    EXPECT_EQ (browser->getSelected(), 10); // 220 / 22 rows
    // Down with Shift is not taken, so the key press stays free for other components and the
    // selection does not move.
    EXPECT_FALSE (browser->keyPressed (juce::KeyPress (juce::KeyPress::downKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_EQ (browser->getSelected(), 10);
    EXPECT_TRUE (browser->keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_EQ (browser->getSelected(), 9);
    // From row 9 the pages lead to 19 and 29, then stop at 31, the last of 32 rows; the remaining
    // presses change nothing.
    for (int i = 0; i < 5; ++i)
        browser->keyPressed (juce::KeyPress (juce::KeyPress::pageDownKey));
    EXPECT_EQ (browser->getSelected(), (int) browser->getRows().size() - 1);

    // Kept while closed, and limited by the next rebuild.
    EXPECT_TRUE (browser->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (browser->isVisible());
    // Set without a change message, so it is the next opening that applies the search.
    browser->getSearchBox().setText ("P1", false);
    browser->openFor (0, false);
    EXPECT_EQ (namesOf (browser->getRows()).size(), 10);
    // The selected P35 is not among the ten rows left, so its index 31 is cut down to the last
    // one, 9, which is P19.
    EXPECT_EQ (browser->getSelected(), 9);

    EXPECT_TRUE (browser->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    ASSERT_EQ (loads.size(), 1u);
    EXPECT_EQ (loads[0].row.name, "P19");
}

TEST_F (BrowserFixture, TheSelectionStaysOnItsPlugInWhenTheRowsMoveAndReturnLoadsIt)
{
    browser->openFor (0, false);
    ASSERT_TRUE (browser->keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
    ASSERT_EQ (browser->getRows()[(size_t) browser->getSelected()].name, "Beta");

    struct Case
    {
        const char* search;
        const char* selected; // the row selected after the rebuild
    };
    const Case cases[] = {
        { "ta", "Beta" },     // Beta and Delta are left, Beta still selected
        { "elta", "Delta" },  // Beta is gone: the selection falls on the row in its place
        { "", "Delta" },      // and stays there when the rows come back
    };
    // The selected index goes from 1 to 0, stays 0 and ends at 3: the selection follows the
    // plug-in when it is still listed, and keeps the index when it is not.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.search);
        browser->getSearchBox().setText (c.search, false);
        browser->rebuildRows();
        ASSERT_GE (browser->getSelected(), 0);
        EXPECT_EQ (browser->getRows()[(size_t) browser->getSelected()].name, c.selected);
    }

    browser->getSearchBox().setText ("ta", false);
    browser->rebuildRows();
    // Delta has moved from row 3 to row 1 of the two left; Return must load the row now selected,
    // not the old index.
    EXPECT_TRUE (browser->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    ASSERT_EQ (loads.size(), 1u);
    EXPECT_EQ (loads[0].row.name, "Delta");
}

TEST_F (BrowserFixture, AStarGivenToABundleBeforeItsScanStaysWithItsPlugIn)
{
    browser->openFor (0, false);
    const auto fresh = browser->getRows()[(size_t) rowNamed ("Fresh")];
    ASSERT_EQ (fresh.type, "NOT SCANNED YET");
    // At 22 px a row, the height is the middle of the row: Fresh is row 4, so 4 * 22 + 11 = 99. An
    // x of 14 lies in the star column.
    list().mouseDown (mouseAt (list(), { 14.0f, (float) rowNamed ("Fresh") * 22.0f + 11.0f }));
    ASSERT_EQ (loadFavourites(), juce::StringArray { fresh.identifier });
    // The browser was given a share in the catalogue, so both pointers are let go before the cache
    // is rewritten; the new pair then starts from the new contents, as after a restart.
    browser.reset();
    catalogue.reset();

    // The next start finds Fresh scanned, holding one plug-in type.
    juce::StringArray scanned { "Alpha", "Beta", "Delta", "Gamma", "Fresh" };
    for (int i = 10; i < 36; ++i)
        scanned.add ("P" + juce::String (i));
    trelka::test::writeCachedBundles (vst3, scanned, { "Broken" });
    catalogue = std::make_shared<PluginCatalogue> (home.get().getChildFile ("TrelkaScanner"), 2000);
    browser = std::make_unique<PluginBrowser> (catalogue);
    browser->setSize (700, 312);
    browser->setTab (favouritesTab);
    browser->openFor (0, false);
    // The star was stored for the bundle's file. The tab shows one row, and the checks below show
    // that it is now the plug-in type and that the stored identifier has changed with it.
    ASSERT_TRUE (pumpUntil ([&] { return ! catalogue->getProgress().scanning && browser->getRows().size() == 1; }))
        << namesOf (browser->getRows()).joinIntoString (", ");
    const auto type = browser->getRows()[0];
    EXPECT_EQ (type.name, "Fresh");
    EXPECT_FALSE (type.loadAsFile);
    EXPECT_EQ (loadFavourites(), juce::StringArray { type.identifier });
}

TEST_F (BrowserFixture, AStarOnTheFavouritesTabLeavesAfterTheClick)
{
    toggleFavourite (fileIdentifier (vst3.getChildFile ("Fresh.vst3")));
    browser->openFor (0, false);
    const auto beta = browser->getRows()[(size_t) rowNamed ("Beta")];

    // On INSTALLED a star click stars the row, and selects nothing.
    list().mouseDown (mouseAt (list(), { 14.0f, (float) rowNamed ("Beta") * 22.0f + 11.0f }));
    EXPECT_EQ (browser->getSelected(), 0);
    EXPECT_EQ (loadFavourites(), (juce::StringArray { fileIdentifier (vst3.getChildFile ("Fresh.vst3")), beta.identifier }));

    browser->setTab (favouritesTab);
    // Fresh was starred first, yet Beta comes first: this tab sorts its rows by name and does not
    // follow the stored order.
    EXPECT_EQ (namesOf (browser->getRows()), (juce::StringArray { "Beta", "Fresh" }));
    list().mouseDown (mouseAt (list(), { 14.0f, 11.0f }));
    EXPECT_EQ (loadFavourites(), juce::StringArray { fileIdentifier (vst3.getChildFile ("Fresh.vst3")) });
    EXPECT_EQ (browser->getRows().size(), 2u); // still there while the click is handled
    // The favourite is gone from the settings at once, but its row leaves only when the message
    // loop runs, so the list is not rebuilt in the middle of its own mouse handler.
    ASSERT_TRUE (pumpUntil ([&] { return browser->getRows().size() == 1; }));
    EXPECT_EQ (browser->getRows()[0].name, "Fresh");
}

TEST_F (BrowserFixture, ADoubleClickLoadsTheRowItWasOnEvenAfterARebuild)
{
    browser->openFor (1, false);
    const int delta = rowNamed ("Delta");
    ASSERT_EQ (delta, 3); // Alpha, Beta, Broken, Delta, ...
    // A y of 71 falls in row 3, which spans 66 to 88, and an x of 100 is clear of the star column.
    list().mouseDown (mouseAt (list(), { 100.0f, 3.0f * 22.0f + 5.0f }));
    list().mouseDoubleClick (mouseAt (list(), { 100.0f, 3.0f * 22.0f + 5.0f }, 2));
    EXPECT_EQ (browser->getSelected(), 3);

    // Before the posted load runs, the search moves Delta to row 1 and leaves no row 3.
    browser->getSearchBox().setText ("ta", false);
    browser->rebuildRows();
    ASSERT_EQ (namesOf (browser->getRows()), (juce::StringArray { "Beta", "Delta" }));

    ASSERT_TRUE (pumpUntil ([&] { return ! loads.empty(); }));
    // The posted load has to carry the row itself: index 3 no longer exists in a list of two, and
    // the selection may have moved since the click.
    EXPECT_EQ (loads[0].row.name, "Delta");
    EXPECT_EQ (loads[0].slot, 1);

    // A failed row is selected by the click and loads nothing; the star column never loads.
    browser->getSearchBox().setText ("", false);
    // The load above closed the browser, so it is opened again, which also brings back the full
    // list.
    browser->openFor (1, false);
    loads.clear();
    const float brokenY = (float) rowNamed ("Broken") * 22.0f + 11.0f;
    list().mouseDown (mouseAt (list(), { 100.0f, brokenY }));
    list().mouseDoubleClick (mouseAt (list(), { 100.0f, brokenY }, 2));
    // Row 0 is Alpha, which could be loaded, so only the star column can be the reason that
    // nothing happens.
    list().mouseDoubleClick (mouseAt (list(), { 10.0f, 11.0f }, 2));
    // A load would arrive through the message loop, so its absence shows only after the loop has
    // had time to deliver it.
    trelka::test::pumpFor (300);
    EXPECT_EQ (browser->getSelected(), rowNamed ("Broken"));
    EXPECT_TRUE (loads.empty());
}

TEST_F (BrowserFixture, TheKeysCallTheMainViewAndScanAgain)
{
    // No slot is -1, so a value of 1 afterwards shows both that the callback ran and which slot it
    // was given.
    int chosen = -1, unloaded = -1;
    browser->onChooseFile = [&] (int slot) { chosen = slot; };
    browser->onUnload = [&] (int slot) { unloaded = slot; };

    browser->openFor (1, true);
    click (key ("LOAD A FILE..."));
    EXPECT_EQ (chosen, 1);
    // Choosing a file leaves the browser open, whereas unloading closes it.
    EXPECT_TRUE (browser->isVisible());
    click (key ("UNLOAD"));
    EXPECT_EQ (unloaded, 1);
    EXPECT_FALSE (browser->isVisible());

    browser->openFor (0, false);
    click (key ("REFERENCES"));
    EXPECT_EQ (browser->getTab(), referencesTab);
    EXPECT_TRUE (key ("REFERENCES").isOn());
    EXPECT_FALSE (key ("INSTALLED").isOn());
    EXPECT_EQ (browser->getRows().size(), 10u);
    click (key ("CLOSE"));
    EXPECT_FALSE (browser->isVisible());

    // SCAN AGAIN queues the failed bundle; with the scanner missing it stays listed.
    browser->openFor (0, false);
    // Lets any scan begun by the opening finish first, so that the key starts from an idle
    // catalogue.
    ASSERT_TRUE (pumpUntil ([&] { return ! catalogue->getProgress().scanning; }));
    click (key ("SCAN AGAIN"));
    ASSERT_TRUE (pumpUntil ([&] { return ! catalogue->getProgress().scanning; }));
    // The 32 bundles include the failed Broken and the unscanned Fresh.
    EXPECT_EQ (browser->statusText(), "32 VST3 BUNDLES  -  THE SCANNER IS MISSING (TRELKASCANNER)");
}

TEST_F (BrowserFixture, ADarkRoundedPanel)
{
    browser->openFor (0, false);
    browser->setVisible (true);
    // The snapshot is taken at scale 1, so pixel positions equal component coordinates: (350, 150)
    // is near the middle of the 700 by 312 panel, and (6, 6) lies just inside the rounded corner.
    const auto image = browser->createComponentSnapshot (browser->getLocalBounds());
    EXPECT_EQ (image.getPixelAt (6, 6), trelka::ui::theme::deepInk);
    EXPECT_EQ (image.getPixelAt (350, 150).getAlpha(), 255);
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0); // the rounded corner leaves the corner itself
}

TEST_F (BrowserFixture, ListsEveryTextItCanDraw)
{
    juce::StringArray texts;
    // Called on a browser that was never opened, so texts for states not on show, such as "Nothing
    // found", must be listed too. The match is exact: the missing-scanner text is listed in lower
    // case although the status line shows it in capitals.
    browser->collectTexts (texts);
    for (const auto* text : { "INSTALLED", "FAVOURITES", "RECENT", "REFERENCES", "LOAD A FILE...", "Choose a .vst3 file anywhere",
                              "UNLOAD", "Empty this slot", "SCAN AGAIN", "CLOSE", "Back to the measurement (Escape)",
                              "Search a plug-in or a maker", "LOAD INTO B", "NOT SCANNED YET", "FAILS TO OPEN",
                              "No favourite yet: click the star of a plug-in", "Nothing found", "the scanner is missing" })
        EXPECT_TRUE (texts.contains (text)) << text;
}
} // namespace
