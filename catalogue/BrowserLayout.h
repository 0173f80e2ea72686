#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace trelka::plugin
{
// Every row of the browser's list is this high, so hit tests and scrolling are divisions.
inline constexpr int browserRowHeight = 22;

// Where the browser's parts go for its size and the ideal widths of its keys.
struct BrowserLayout
{
    std::array<juce::Rectangle<int>, 4> tabs; // INSTALLED, FAVOURITES, RECENT, REFERENCES
    std::array<juce::Rectangle<int>, 4> keys; // LOAD A FILE..., UNLOAD, SCAN AGAIN, CLOSE
    juce::Rectangle<int> search;
    juce::Rectangle<int> viewport;
};

BrowserLayout browserLayout (int width, int height, const std::array<int, 4>& tabWidths, const std::array<int, 4>& keyWidths);

// The columns of a list row (x and width), for a list of the given width.
struct ListColumns
{
    int nameX, nameWidth;
    int makerX, makerWidth;
    int typeX, typeWidth;
};

ListColumns listColumns (int listWidth);

// The view's new top so that the selected row is fully visible, scrolling as little as possible.
int scrolledTop (int selected, int viewTop, int viewHeight);
} // namespace trelka::plugin
