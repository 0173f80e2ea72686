/*
 * Drives a PluginBrowser in a real X window with pointer and key events from xdotool, then checks
 * what it shows, what it stores and which loads it asks for. The fixture fills a catalogue first,
 * puts the browser on a Stage on the desktop and waits until X can find that window. The browser
 * starts hidden, so a test calls openFor before it clicks or types. Input is answered on the
 * test's own thread: messages are dispatched while xdotool runs, and pumpUntil then waits for the
 * expected state. Loads come back through onLoad into one list.
 */
#include "CatalogueHome.h"
#include "ScreenPixel.h"

#include "catalogue/Favourites.h"
#include "catalogue/PluginBrowser.h"
#include "platform/SpawnedProcess.h"
#include "tests/JucePrinters.h"
#include "ui/Fonts.h"
#include "ui/StrandedEventWake.h"
#include "ui/Theme.h"

namespace
{
using namespace trelka::plugin;
using trelka::test::pumpFor;
using trelka::test::pumpUntil;

const juce::File xdotoolProgram ("/usr/bin/xdotool");

// Real input through the X server: runs xdotool and keeps the message loop going meanwhile, so
// the window answers as the events arrive. True when xdotool succeeded.
bool xdotool (const juce::StringArray& arguments)
{
    trelka::SpawnedProcess process;
    auto all = arguments;
    all.insert (0, xdotoolProgram.getFullPathName());
    if (! process.start (all))
        return false;
    // Some xdotool commands wait with --sync for something that may not come; after 15 seconds the
    // test fails instead of hanging.
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + 15000;
    // Polls without blocking, since a blocking wait would keep this thread from handling the very
    // events xdotool sends.
    while (! process.waitForEnd (0))
    {
        if (juce::Time::getMillisecondCounterHiRes() > deadline)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return process.getExitCode() == 0;
}

// The browser on a light frame, as the main view will place it.
class Stage : public juce::Component
{
public:
    explicit Stage (std::shared_ptr<PluginCatalogue> catalogue) : browser (std::move (catalogue))
    {
        // The name becomes the window's title, by which SetUp finds the window.
        setName ("Trelka browser test");
        // Added without being shown: openFor makes it visible.
        addChildComponent (browser);
        setSize (760, 480);
    }

    void paint (juce::Graphics& g) override { g.fillAll (trelka::ui::theme::background); }
    // Leaves 20 pixels of frame on each side: 760 x 480 gives the browser 720 x 440.
    void resized() override { browser.setBounds (getLocalBounds().reduced (20)); }

    PluginBrowser browser;
};

struct Load
{
    int slot;
    PluginBrowser::Row row;
};

class BrowserWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (std::getenv ("DISPLAY") == nullptr)
            GTEST_SKIP() << "needs the display that tools/test.sh starts";
        if (! trelka::test::systemFoldersAreEmpty())
            GTEST_SKIP() << "VST3 bundles are installed system-wide; these tests list ~/.vst3 only";
        ASSERT_TRUE (xdotoolProgram.existsAsFile()) << "xdotool is missing: run tools/setup.sh";

        catalogue = home.makeCatalogue();
        // Scanned before the browser is made, so the tests count the rows of a catalogue that is
        // already filled.
        ASSERT_TRUE (trelka::test::scanToEnd (*catalogue, false));

        stage = std::make_unique<Stage> (catalogue);
        browser().onLoad = [this] (int slot, const PluginBrowser::Row& row) { loads.push_back ({ slot, row }); };
        // Away from the screen's corner, where at() parks the pointer before each move.
        stage->setTopLeftPosition (100, 100);
        stage->addToDesktop (0);
        stage->setVisible (true);
        ASSERT_TRUE (xdotool ({ "search", "--sync", "--onlyvisible", "--name", stage->getName() }));
        pumpFor (200); // the window manager's placement reaches the window
    }

    // Runs after a skip as well, when stage is still null. Members are destroyed in reverse order,
    // so without this reset loads would go before the stage whose onLoad writes to it.
    void TearDown() override { stage.reset(); }

    PluginBrowser& browser() { return stage->browser; }

    // Moves the pointer to a point of a component, in screen pixels. xdotool's --sync waits for
    // the pointer to move and so waits for ever when it already rests there (as after the same
    // click in the test before): it starts from the screen's corner, where no target lies.
    static juce::StringArray at (juce::Component& component, juce::Point<int> point)
    {
        // Converted when the click is made, so it holds wherever the window manager has put the
        // window.
        const auto screen = component.localPointToGlobal (point);
        return { "mousemove", "0", "0", "mousemove", "--sync", juce::String (screen.x), juce::String (screen.y) };
    }

    // Move and clicks go in one xdotool run, so the button is pressed only after the pointer has
    // arrived. Two clicks 60 ms apart make a double click.
    bool clickAt (juce::Component& component, juce::Point<int> point, int clicks = 1)
    {
        auto arguments = at (component, point);
        arguments.addArray ({ "click", "--repeat", juce::String (clicks), "--delay", "60", "1" });
        return xdotool (arguments);
    }

    // Looks among the browser's direct children for a key with exactly this text; false when there
    // is none or the click fails.
    bool clickKey (const juce::String& text)
    {
        for (auto* child : browser().getChildren())
            if (auto* key = dynamic_cast<trelka::ui::TextKey*> (child); key != nullptr && key->getText() == text)
                return clickAt (*key, key->getLocalBounds().getCentre());
        return false;
    }

    // Clicks into the search box, so the keyboard goes where a user's would.
    bool focusSearch()
    {
        auto& search = browser().getSearchBox();
        // Typing must wait for the focus: the click returns once xdotool ends, which may be before
        // the box has taken the keyboard.
        return clickAt (search, search.getLocalBounds().getCentre())
            && pumpUntil ([&] { return search.hasKeyboardFocus (false); });
    }

    // The viewport's content rather than the viewport, so points count from the top of the first
    // row even when the list is scrolled.
    juce::Component& list()
    {
        for (auto* child : browser().getChildren())
            if (auto* viewport = dynamic_cast<juce::Viewport*> (child))
                return *viewport->getViewedComponent();
        return browser();
    }

    // The index holds only for the rows shown now; a search, another tab or a changed favourite
    // can move them. -1 when no row has the name.
    int rowNamed (const juce::String& name)
    {
        const auto& rows = browser().getRows();
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].name == name)
                return (int) i;
        return -1;
    }

    // Declared first and so released last, after the components that draw with it.
    std::shared_ptr<trelka::ui::PellunFonts::FontSet> fonts = trelka::ui::fontSet();
    trelka::test::CatalogueHome home;
    std::shared_ptr<PluginCatalogue> catalogue;
    std::unique_ptr<Stage> stage;
    std::vector<Load> loads;
    // As the program's editor keeps one: no click is left unread in the X client's queue.
    trelka::ui::StrandedEventWake wake;
};

TEST_F (BrowserWindow, TypingNarrowsTheRowsAndEscapeCloses)
{
    browser().openFor (0, false);
    ASSERT_EQ (browser().getRows().size(), 11u); // one row per bundle: each good one holds one type
    ASSERT_TRUE (focusSearch());

    ASSERT_TRUE (xdotool ({ "type", "--delay", "40", "kill" }));
    ASSERT_TRUE (pumpUntil ([&] { return browser().getSearchBox().getText() == "kill"; }));
    // Waited for separately, as the rows may follow the text a little later. Lower-case "kill" has
    // to match "KillSelf".
    ASSERT_TRUE (pumpUntil ([&] { return browser().getRows().size() == 1; }));
    EXPECT_EQ (browser().getRows()[0].name, "KillSelf");

    ASSERT_TRUE (xdotool ({ "key", "Escape" }));
    EXPECT_TRUE (pumpUntil ([&] { return ! browser().isVisible(); }));
    EXPECT_TRUE (loads.empty());
}

TEST_F (BrowserWindow, TheTabsSwitchByClick)
{
    browser().openFor (0, false);
    const std::pair<const char*, int> cases[] = { { "REFERENCES", referencesTab }, { "FAVOURITES", favouritesTab },
                                                  { "RECENT", recentTab }, { "INSTALLED", installedTab } };
    for (const auto& [name, tab] : cases)
    {
        SCOPED_TRACE (name);
        ASSERT_TRUE (clickKey (name));
        // C++17 does not let a lambda capture a structured binding, hence the copy under the same
        // name.
        EXPECT_TRUE (pumpUntil ([&, tab = tab] { return browser().getTab() == tab; }));
    }
    EXPECT_EQ (browser().getRows().size(), 11u);
}

TEST_F (BrowserWindow, AStarClickOnFavouritesRemovesTheRow)
{
    // Starred before: the first installed plug-in type and the gain reference.
    const auto references = referenceRows();
    browser().openFor (0, false);
    const auto plugin = browser().getRows()[(size_t) rowNamed ("TrelkaTestPlugin")];
    toggleFavourite (plugin.identifier);
    toggleFavourite (references[0].identifier);

    ASSERT_TRUE (clickKey ("FAVOURITES"));
    ASSERT_TRUE (pumpUntil ([&] { return browser().getTab() == favouritesTab; }));
    ASSERT_EQ (browser().getRows().size(), 2u);
    // Both rows are copied before the click changes the list, so the test need not know which
    // favourite is listed first.
    const auto first = browser().getRows()[0];
    const auto second = browser().getRows()[1];

    // The star of the first row: rows are 22 pixels high, so y 11 is its middle.
    ASSERT_TRUE (clickAt (list(), { 14, 11 }));
    ASSERT_TRUE (pumpUntil ([&] { return browser().getRows().size() == 1; }));
    EXPECT_EQ (browser().getRows()[0].identifier, second.identifier);
    EXPECT_EQ (loadFavourites(), juce::StringArray { second.identifier });
    EXPECT_FALSE (loadFavourites().contains (first.identifier));
    EXPECT_TRUE (loads.empty());
}

TEST_F (BrowserWindow, DownDownReturnLoadsTheThirdReference)
{
    browser().openFor (1, true);
    ASSERT_TRUE (clickKey ("REFERENCES"));
    ASSERT_TRUE (pumpUntil ([&] { return browser().getTab() == referencesTab; }));
    ASSERT_TRUE (focusSearch());
    EXPECT_EQ (browser().getSelected(), 0);

    auto expected = referenceRows();
    // The order the tab shows: by name, ignoring case. Selection starts at 0, so two Downs reach
    // index 2, the third row.
    std::stable_sort (expected.begin(), expected.end(), [] (const auto& a, const auto& b) { return a.name.compareIgnoreCase (b.name) < 0; });

    ASSERT_TRUE (xdotool ({ "key", "--delay", "60", "Down", "Down", "Return" }));
    ASSERT_TRUE (pumpUntil ([&] { return ! loads.empty(); }));
    // Leaves time for a second, unwanted load to show up before the count is checked.
    pumpFor (300);
    ASSERT_EQ (loads.size(), 1u);
    EXPECT_EQ (loads[0].slot, 1);
    EXPECT_EQ (loads[0].row.name, expected[2].name);
    EXPECT_EQ (loads[0].row.identifier, expected[2].identifier);
    EXPECT_FALSE (browser().isVisible());
}

TEST_F (BrowserWindow, ADoubleClickOnAFailedRowLoadsNothing)
{
    browser().openFor (0, false);
    const int abort = rowNamed ("Abort");
    ASSERT_GE (abort, 0);
    ASSERT_FALSE (browser().getRows()[(size_t) abort].loadable);

    // The middle of the row, right of its star: index 3 would give y = 3 * 22 + 11 = 77.
    ASSERT_TRUE (clickAt (list(), { 100, abort * 22 + 11 }, 2));
    // The selection proves that the clicks arrived; otherwise an empty load list would prove
    // nothing.
    ASSERT_TRUE (pumpUntil ([&] { return browser().getSelected() == abort; }));
    pumpFor (400);
    EXPECT_TRUE (loads.empty());
    EXPECT_TRUE (browser().isVisible());

    // The same double click on a scanned plug-in loads it.
    const int plugin = rowNamed ("TrelkaTestPlugin");
    ASSERT_TRUE (clickAt (list(), { 100, plugin * 22 + 11 }, 2));
    ASSERT_TRUE (pumpUntil ([&] { return ! loads.empty(); }));
    EXPECT_EQ (loads[0].row.name, "TrelkaTestPlugin");
}

TEST_F (BrowserWindow, ThePanelIsDeepInkInsideItsRoundedCorner)
{
    browser().openFor (0, false);
    const auto origin = browser().getScreenPosition();
    // Drops the alpha byte, as screenPixel returns 0xRRGGBB.
    const auto ink = trelka::ui::theme::deepInk.getARGB() & 0xffffff;
    const auto frame = trelka::ui::theme::background.getARGB() & 0xffffff;

    // Painting follows openFor with a delay, so the pixel is polled. Six pixels in lies within the
    // rounded corner, while the outermost pixel still shows the stage's background.
    EXPECT_TRUE (pumpUntil ([&] { return trelka::test::screenPixel (origin.x + 6, origin.y + 6) == ink; }))
        << std::hex << trelka::test::screenPixel (origin.x + 6, origin.y + 6).value_or (0);
    EXPECT_EQ (trelka::test::screenPixel (origin.x, origin.y), frame);
}
} // namespace
