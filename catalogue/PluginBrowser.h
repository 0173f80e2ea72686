#pragma once

#include "catalogue/BrowserRows.h"
#include "catalogue/PluginCatalogue.h"
#include "ui/TextKey.h"
#include "ui/TextSource.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace trelka::plugin
{
// The overlay in which the user picks what to load into slot A or B: the installed VST3
// plug-ins, the favourites, the recent plug-ins and the built-in references, narrowed by a
// search box. The main view places it, sets its callbacks and opens it for a slot; it is hidden
// when built. Message thread only.
class PluginBrowser : public juce::Component,
                      public ui::TextSource,
                      private juce::ChangeListener,
                      private juce::KeyListener
{
public:
    using Row = BrowserRow;
    class List;

    // Shares the process's catalogue.
    PluginBrowser();
    // Uses the given catalogue (tests give one with their own scanner and time-out).
    explicit PluginBrowser (std::shared_ptr<PluginCatalogue> catalogueToUse);
    ~PluginBrowser() override;

    // The row chosen for the slot (0 A, 1 B); the browser has closed already.
    std::function<void (int slot, const Row& row)> onLoad;
    // LOAD A FILE... for the slot; the browser stays open.
    std::function<void (int slot)> onChooseFile;
    // UNLOAD for the slot; the browser has closed already.
    std::function<void (int slot)> onUnload;

    // Shows the browser for a slot, scans what is new or changed and gives the search box the
    // keyboard focus. The tab, the search text and the selection are kept from the last time.
    void openFor (int slotToLoad, bool slotHasPlugin);
    // Hides the browser; does nothing when it is hidden.
    void close();

    // Hands a loadable row to onLoad and closes; anything else does nothing.
    void loadRow (int index);
    // Builds the rows of the current tab and search text again.
    void rebuildRows();
    void setTab (int newTab);
    // Selects a row (limited to the rows) and scrolls it into view; with no row, nothing.
    void selectRow (int index);

    juce::String statusText() const;

    const std::vector<Row>& getRows() const { return rows; }
    int getSelected() const { return selected; }
    int getTab() const { return tab; }
    int getSlot() const { return slot; }
    juce::TextEditor& getSearchBox() { return search; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;
    // A focus the browser gets (a click on a tab key, a row, the panel) goes on to the search
    // box: while the browser is open, typing always searches.
    void focusGained (FocusChangeType cause) override;
    void collectTexts (juce::StringArray& texts) override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    bool keyPressed (const juce::KeyPress& key, juce::Component*) override;

    bool handleKey (const juce::KeyPress& key);
    void loadRowWithIdentifier (const juce::String& identifier);
    void layOutList();

    std::shared_ptr<PluginCatalogue> catalogue;
    int slot = 0;
    int tab = installedTab;
    std::vector<Row> rows;
    int selected = -1;
    juce::String selectedIdentifier; // of the selected row, which every rebuild looks for first
    juce::StringArray favourites;

    juce::TextEditor search;
    std::vector<std::unique_ptr<ui::TextKey>> tabKeys;
    ui::TextKey loadFileKey { "LOAD A FILE...", ui::TextKey::plain };
    ui::TextKey unloadKey { "UNLOAD", ui::TextKey::plain };
    ui::TextKey scanAgainKey { "SCAN AGAIN", ui::TextKey::plain };
    ui::TextKey closeKey { "CLOSE", ui::TextKey::plain };
    std::unique_ptr<List> list;
    juce::Viewport viewport;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginBrowser)
};
} // namespace trelka::plugin
