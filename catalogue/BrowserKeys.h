#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace trelka::plugin
{
// What a key does in the browser, whether the browser or its search box has the focus.
struct BrowserKeyAction
{
    enum Kind
    {
        none,   // not the browser's: the search box edits its text
        select, // select `row`
        load,   // load the selected row
        close
    };

    Kind kind = none;
    int row = -1;
};

// The action of a key for the current selection, the list's height in pixels and its number of
// rows. The cursor and page keys move the selection within the rows (a first press with nothing
// selected lands on the first row); Return loads and Escape closes. Any key held with Shift,
// Ctrl or Alt is left to the search box.
BrowserKeyAction browserKeyAction (const juce::KeyPress& key, int selected, int viewportHeight, int numRows);
} // namespace trelka::plugin
