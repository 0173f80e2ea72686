/*
 * Turns the catalogue's entries, the starred plug-ins and the recent list into rows, and turns
 * keys and clicks into a selection or a load. Tab changes, typing and catalogue messages all meet
 * in rebuildRows, which derives the rows afresh and finds the selection again, so a row index
 * holds only until the next rebuild. Loading goes through loadRow, which hides the browser before
 * it calls out. Scanning happens on the catalogue's thread; this side asks for it and hears of
 * results through change messages on the message thread.
 */
#include "catalogue/PluginBrowser.h"

#include "catalogue/BrowserKeys.h"
#include "catalogue/BrowserLayout.h"
#include "catalogue/BrowserList.h"
#include "catalogue/BrowserStatus.h"
#include "catalogue/Favourites.h"
#include "processor/RecentPlugins.h"
#include "ui/Fonts.h"
#include "ui/Theme.h"

namespace trelka::plugin
{
namespace
{
juce::Colour white (float alpha)
{
    return juce::Colours::white.withAlpha (alpha);
}

struct TabInfo
{
    const char* name;
    const char* tooltip;
};

// The position here is the tab number that setTab stores and that is compared with recentTab and
// favouritesTab, so the order must agree with those constants. resized measures exactly four tab
// keys.
constexpr TabInfo tabInfo[] = {
    { "INSTALLED", "Every VST3 installed in the usual folders" },
    { "FAVOURITES", "The plug-ins you starred" },
    { "RECENT", "The plug-ins loaded last" },
    { "REFERENCES", "The Trelka's own reference processors, whose response is known exactly" },
};

constexpr const char* searchTooltip = "Type part of a name or a maker; Enter loads the selected plug-in";
constexpr const char* searchPrompt = "Search a plug-in or a maker";
constexpr const char* noFavouriteText = "No favourite yet: click the star of a plug-in";
constexpr const char* nothingFoundText = "Nothing found";
} // namespace

PluginBrowser::PluginBrowser() : PluginBrowser (getCatalogue())
{
}

// List gets a reference to a browser still under construction: viewport is declared after list and
// does not exist yet, so the constructor of List must not use it.
PluginBrowser::PluginBrowser (std::shared_ptr<PluginCatalogue> catalogueToUse)
    : catalogue (std::move (catalogueToUse)), list (std::make_unique<List> (*this))
{
    // A component must want the focus to be given it by a click; focusGained relies on this to
    // pass it on.
    setWantsKeyboardFocus (true);

    // false leaves the ownership with the unique_ptr. As list is declared before viewport, the
    // viewport is destroyed first and never points at a deleted list.
    viewport.setViewedComponent (list.get(), false);
    // The arrows select rows wherever the keys are; a viewport with the focus would scroll.
    viewport.setWantsKeyboardFocus (false);
    viewport.setScrollBarsShown (true, false);
    viewport.setScrollBarThickness (6);
    viewport.getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, white (0.25f));
    addAndMakeVisible (viewport);

    search.setFont (ui::font (9.5f, ui::SemiBold, 0.03f));
    search.setColour (juce::TextEditor::backgroundColourId, white (0.06f));
    search.setColour (juce::TextEditor::textColourId, white (0.92f));
    search.setColour (juce::TextEditor::highlightColourId, white (0.25f));
    search.setColour (juce::TextEditor::outlineColourId, white (0.14f));
    search.setColour (juce::TextEditor::focusedOutlineColourId, white (0.4f));
    search.setColour (juce::CaretComponent::caretColourId, white (0.9f));
    search.setTextToShowWhenEmpty (searchPrompt, white (0.35f));
    search.setIndents (10, 5);
    search.onTextChange = [this] { rebuildRows(); };
    search.onReturnKey = [this] { loadRowWithIdentifier (selectedIdentifier); };
    search.onEscapeKey = [this] { close(); };
    // JUCE asks a component's key listeners before the component itself, so handleKey sees the
    // arrows first, and what it refuses reaches the editor as typing.
    search.addKeyListener (this);
    search.setTooltip (searchTooltip);
    addAndMakeVisible (search);

    for (int i = 0; i < (int) std::size (tabInfo); ++i)
    {
        auto key = std::make_unique<ui::TextKey> (tabInfo[i].name, ui::TextKey::toggle);
        key->setTooltip (tabInfo[i].tooltip);
        // i is captured by value: each key keeps its own tab number after the loop has ended.
        key->onClick = [this, i] { setTab (i); };
        tabKeys.push_back (std::move (key));
    }

    loadFileKey.setTooltip ("Choose a .vst3 file anywhere");
    loadFileKey.onClick = [this]
    {
        if (onChooseFile)
            onChooseFile (slot);
    };
    unloadKey.setTooltip ("Empty this slot");
    unloadKey.onClick = [this]
    {
        if (onUnload)
            onUnload (slot);
        close();
    };
    scanAgainKey.setTooltip ("Open again, each in its own process, the plug-ins that failed or changed");
    // With true, bundles recorded as failed are queued even when their fingerprint is unchanged;
    // the plain rescan in openFor takes those from the cache.
    scanAgainKey.onClick = [this] { catalogue->rescan (true); };
    closeKey.setTooltip ("Back to the measurement (Escape)");
    closeKey.onClick = [this] { close(); };

    for (auto& key : tabKeys)
    {
        key->setDark (true);
        addAndMakeVisible (*key);
    }
    for (auto* key : { &loadFileKey, &unloadKey, &scanAgainKey, &closeKey })
    {
        key->setDark (true);
        addAndMakeVisible (*key);
    }

    catalogue->addChangeListener (this);
    favourites = loadFavourites();
    setVisible (false);
}

PluginBrowser::~PluginBrowser()
{
    // The catalogue is shared and can outlive this browser; a listener left behind would be called
    // after its destruction.
    catalogue->removeChangeListener (this);
    search.removeKeyListener (this);
}

void PluginBrowser::openFor (int slotToLoad, bool slotHasPlugin)
{
    slot = slotToLoad;
    unloadKey.setEnabled (slotHasPlugin);
    favourites = loadFavourites();
    setVisible (true);
    toFront (false);
    // The new listing is in place when rescan returns, so the rows built next already use it. Only
    // the examination of queued bundles goes on in the background.
    catalogue->rescan (false);
    rebuildRows();
    // A visible component may still sit in a hidden parent or in no window at all, and JUCE gives
    // the focus only to one that is really showing.
    if (isShowing())
        search.grabKeyboardFocus();
}

void PluginBrowser::close()
{
    if (isVisible())
        setVisible (false);
}

void PluginBrowser::loadRow (int index)
{
    if (index < 0 || index >= (int) rows.size() || ! rows[(size_t) index].loadable)
        return;

    // A copy, not a reference: onLoad may lead to a rebuild, which replaces the vector the row
    // lives in.
    const auto row = rows[(size_t) index];
    close();
    if (onLoad)
        onLoad (slot, row);
}

// Looks the plug-in up in the present rows, so Enter loads the one that was selected even if its
// index has changed since.
void PluginBrowser::loadRowWithIdentifier (const juce::String& identifier)
{
    loadRow (rowWithIdentifier (rows, identifier));
}

// The order matters: sources, rows, selection, then the list's size, which depends on the row
// count. selected and selectedIdentifier must agree on leaving, because key moves start from the
// index while Enter loads by the identifier.
void PluginBrowser::rebuildRows()
{
    for (int i = 0; i < (int) tabKeys.size(); ++i)
        tabKeys[(size_t) i]->setOn (i == tab);

    BrowserSources sources;
    // A copy made under the catalogue's lock, so the scan thread can store results while the rows
    // are built.
    sources.entries = catalogue->getEntries();
    // A star given to a bundle before it was scanned stays with the plug-ins found in it.
    favourites = followScannedBundles (sources.entries);
    sources.favourites = favourites;
    if (tab == recentTab)
        sources.recent = loadRecentPlugins();

    rows = rowsForTab (tab, sources, search.getText());
    // The rows may have moved (a scan result, the search): the selection stays on its plug-in.
    selected = selectionAfterRebuild (rows, selectedIdentifier, selected);
    // Follows the index in case the earlier plug-in is no longer among the rows; -1 means no
    // selection and must not reach the vector.
    selectedIdentifier = selected >= 0 ? rows[(size_t) selected].identifier : juce::String();

    layOutList();
    list->repaint();
    // The panel draws the row count, the status line and the text for an empty list itself, so
    // repainting the list alone would leave them stale.
    repaint();
}

void PluginBrowser::setTab (int newTab)
{
    tab = newTab;
    rebuildRows();
}

void PluginBrowser::selectRow (int index)
{
    // Without rows no index is valid, and the access below would run past the vector.
    if (rows.empty())
        return;

    selected = clampSelection (index, (int) rows.size());
    selectedIdentifier = rows[(size_t) selected].identifier;
    const auto view = viewport.getViewArea();
    viewport.setViewPosition (view.getX(), scrolledTop (selected, view.getY(), view.getHeight()));
    list->repaint();
}

juce::String PluginBrowser::statusText() const
{
    // Three separate reads, not one locked snapshot: while a scan runs they may differ by a
    // moment, and the next change message draws the line again.
    return browserStatus (catalogue->getEntries(), catalogue->getProgress(), catalogue->getStatus());
}

void PluginBrowser::layOutList()
{
    // The 8 pixels hold the 6-pixel scroll bar and a gap of 2. paint subtracts the same 8 to place
    // its headings, so both must change together.
    list->setSize (juce::jmax (1, viewport.getWidth() - 8), juce::jmax (1, browserRowHeight * (int) rows.size()));
}

void PluginBrowser::resized()
{
    std::array<int, 4> tabWidths {}, keyWidths {};
    for (size_t i = 0; i < tabWidths.size(); ++i)
        tabWidths[i] = tabKeys[i]->idealWidth();
    // The same order is used to read layout.keys back below; swapping two keys here alone would
    // give each the other's width.
    const ui::TextKey* keys[] = { &loadFileKey, &unloadKey, &scanAgainKey, &closeKey };
    for (size_t i = 0; i < keyWidths.size(); ++i)
        keyWidths[i] = keys[i]->idealWidth();

    const auto layout = browserLayout (getWidth(), getHeight(), tabWidths, keyWidths);
    for (size_t i = 0; i < tabKeys.size(); ++i)
        tabKeys[i]->setBounds (layout.tabs[i]);
    loadFileKey.setBounds (layout.keys[0]);
    unloadKey.setBounds (layout.keys[1]);
    scanAgainKey.setBounds (layout.keys[2]);
    closeKey.setBounds (layout.keys[3]);
    search.setBounds (layout.search);
    viewport.setBounds (layout.viewport);
    // Comes after the viewport's bounds are set, since the list takes its width from them.
    layOutList();
}

void PluginBrowser::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (ui::theme::deepInk);
    g.fillRoundedRectangle (bounds, 12.0f);
    g.setColour (white (0.09f));
    // A 1-pixel line is centred on its path, so the path lies half a pixel inside: a width of 800
    // gives 0.5 to 799.5. The limits at zero cover a panel that has no size yet.
    g.drawRoundedRectangle (bounds.getX() + 0.5f, bounds.getY() + 0.5f, juce::jmax (0.0f, bounds.getWidth() - 1.0f),
                            juce::jmax (0.0f, bounds.getHeight() - 1.0f), 12.0f, 1.0f);

    const int width = getWidth(), height = getHeight();
    // The headings stand at fractions of this width: a viewport of 608 gives 600, which puts NAME
    // at 40, MAKER at 240 and TYPE at 390.
    const int listWidth = viewport.getWidth() - 8;

    g.setFont (ui::font (8.0f, ui::Bold, 0.14f));
    g.setColour (white (0.5f));
    g.drawText (juce::String (slot == 0 ? "LOAD INTO A" : "LOAD INTO B") + "  -  " + juce::String ((int) rows.size()) + " SHOWN",
                width - 300, 56, 286, 10, juce::Justification::centredRight, false);
    g.drawText ("NAME", 40, 56, 100, 10, juce::Justification::centredLeft, false);
    g.drawText ("MAKER", listWidth / 3 + 40, 56, 100, 10, juce::Justification::centredLeft, false);
    g.drawText ("TYPE", listWidth / 3 + listWidth / 4 + 40, 56, 100, 10, juce::Justification::centredLeft, false);

    g.setFont (ui::font (8.5f, ui::Bold, 0.1f));
    g.setColour (white (0.6f));
    g.drawText (statusText(), 14, height - 20, width - 28, 12, juce::Justification::centredLeft, true);

    if (rows.empty())
    {
        g.setFont (ui::font (10.5f, ui::SemiBold, 0.08f));
        g.setColour (white (0.6f));
        g.drawText (tab == favouritesTab ? noFavouriteText : nothingFoundText, viewport.getBounds(),
                    juce::Justification::centred, true);
    }
}

// Both keyPressed overloads end here, so keys act alike whether the search box or the panel has
// the focus. The result tells JUCE whether the key was used; false lets it travel on.
bool PluginBrowser::handleKey (const juce::KeyPress& key)
{
    const auto action = browserKeyAction (key, selected, viewport.getHeight(), (int) rows.size());
    switch (action.kind)
    {
        case BrowserKeyAction::select: selectRow (action.row); return true;
        case BrowserKeyAction::load: loadRowWithIdentifier (selectedIdentifier); return true;
        case BrowserKeyAction::close: close(); return true;
        case BrowserKeyAction::none: break;
    }
    return false;
}

bool PluginBrowser::keyPressed (const juce::KeyPress& key)
{
    return handleKey (key);
}

bool PluginBrowser::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    return handleKey (key);
}

void PluginBrowser::focusGained (FocusChangeType)
{
    search.grabKeyboardFocus();
}

void PluginBrowser::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Pending change messages are merged and carry no detail, so everything is built again rather
    // than one row updated. This also happens while the browser is hidden.
    rebuildRows();
}

void PluginBrowser::collectTexts (juce::StringArray& texts)
{
    for (const auto& info : tabInfo)
        texts.add (info.name);
    for (auto* key : { &loadFileKey, &unloadKey, &scanAgainKey, &closeKey })
        key->collectTexts (texts);

    // Texts drawn in paint or put together for rows and status belong to no component that could
    // report them, so they are repeated by hand; a wording changed there must be changed here too.
    for (const auto* word : { searchPrompt, "LOAD INTO A", "LOAD INTO B", "SHOWN", "NAME", "MAKER", "TYPE",
                              "VST3 BUNDLES", "SCANNING", "EACH IN ITS OWN PROCESS", "FAILS TO OPEN",
                              "FAIL TO OPEN AND ARE KEPT OUT", "NOT SCANNED YET", "INSTRUMENT", "REFERENCE",
                              "RECENT", noFavouriteText, nothingFoundText, "does not answer within",
                              "crashes when it opens", "holds no plug-in this host can open", "the scanner is missing",
                              "the scanner could not write its result", "the scanner does not start",
                              "the temporary folder is missing" })
        texts.add (word);
}
} // namespace trelka::plugin
