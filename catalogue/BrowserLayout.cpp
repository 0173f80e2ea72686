/*
 * Works out the browser's geometry from plain numbers, without any component. Tabs are laid out
 * from the left margin and keys from the right, both in the same top strip, with the search box
 * and the list below.
 */
#include "catalogue/BrowserLayout.h"

namespace trelka::plugin
{
BrowserLayout browserLayout (int width, int height, const std::array<int, 4>& tabWidths, const std::array<int, 4>& keyWidths)
{
    constexpr int margin = 14, keyTop = 8, keyHeight = 16;
    constexpr int tabGap = 12, keyGap = 18;

    BrowserLayout layout;

    int x = margin;
    for (size_t i = 0; i < tabWidths.size(); ++i)
    {
        layout.tabs[i] = { x, keyTop, tabWidths[i], keyHeight };
        x += tabWidths[i] + tabGap;
    }

    // From the right edge leftwards: CLOSE first, LOAD A FILE... last.
    int right = width - margin;
    // The test comes before the decrement, so the unsigned index visits 3, 2, 1, 0 and stops
    // without wrapping.
    for (size_t i = keyWidths.size(); i-- > 0;)
    {
        layout.keys[i] = { right - keyWidths[i], keyTop, keyWidths[i], keyHeight };
        right = layout.keys[i].getX() - keyGap;
    }

    layout.search = { margin, 32, width - 2 * margin, 26 };
    layout.viewport = { 10, 66, width - 20, height - 92 };
    return layout;
}

ListColumns listColumns (int listWidth)
{
    const int third = listWidth / 3, quarter = listWidth / 4;
    // For a width of 600: maker starts at 230, type at 380 and is 212 wide, ending 8 px before the
    // edge.
    return { 30, third, third + 30, quarter, third + quarter + 30, listWidth - third - quarter - 38 };
}

int scrolledTop (int selected, int viewTop, int viewHeight)
{
    const int top = selected * browserRowHeight;
    if (top < viewTop)
        return top;
    // Row 10 spans 220 to 242, so a 200 px view at top 0 moves to 42.
    if (top + browserRowHeight > viewTop + viewHeight)
        return top + browserRowHeight - viewHeight;
    return viewTop;
}
} // namespace trelka::plugin
