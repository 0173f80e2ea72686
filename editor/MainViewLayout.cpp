/*
 * Turns a view's size and the widths of its key texts into the rectangles of its children. It is
 * plain arithmetic that touches no component and keeps no state, so the same input gives the same
 * layout. The header row is worked out from the right edge inwards, the tab row from both ends,
 * and the bottom area upwards from the lower edge. Several rectangles are built from ones set just
 * before them, so the order of the assignments matters.
 */
#include "editor/MainViewLayout.h"

#include "editor/Tabs.h"

namespace trelka::plugin
{
namespace
{
constexpr int keyHeight = 16;
constexpr int selectorHeight = 22;
constexpr int knobHeight = 62;

juce::Rectangle<int> key (int x, int y, int width)
{
    return { x, y, width, keyHeight };
}

juce::Rectangle<int> selector (int x, int y, int width)
{
    return { x, y, width, selectorHeight };
}
} // namespace

// Leaves 16 pixels at each side, 44 above and 118 below: a view of 1000 by 700 gives 968 by 538,
// ending at y 582, above the knobs at 604.
juce::Rectangle<int> contentArea (int w, int h)
{
    return { 16, 44, w - 32, h - 162 };
}

MainViewLayout layoutMainView (int w, int h, const MainViewKeyWidths& widths)
{
    MainViewLayout layout;

    // Header row: the listen and scale keys hold the right; the slot keys share what is left
    // between the header and LISTEN, each at most slotKeyLimit wide.
    // The 96 pixels right of the scale key belong to the maker's name, which JUCE 7 sets wider
    // than that room allows (no kerning pairs): the keys step left so that it stays clear.
    constexpr int headerY = 14;
    const int makerRoom = juce::jmax (96, widths.maker + 18 + 8);
    // Ends 26 pixels left of the scale key. With w 1000, a scale key of 50, a listen key of 100
    // and a maker room of 96, it runs from 728 to 828 and the scale key starts at 854.
    layout.listenKey = key (w - widths.scaleKey - widths.listenKey - makerRoom - 26, headerY, widths.listenKey);
    // Needs listenKey first, and counts editKeyA's width for both edit keys. With LISTEN at 728, a
    // header of 180 and edit keys of 40 the limit is 502 / 2 - 70 = 181; two slot keys that wide
    // put the end of editKeyB at 692, 36 short of LISTEN.
    layout.slotKeyLimit = (layout.listenKey.getX() - widths.header - 46) / 2 - widths.editKeyA - 30;
    layout.slotKeyA = key (widths.header + 16, headerY, juce::jmin (widths.slotKeyA, layout.slotKeyLimit));
    layout.editKeyA = key (layout.slotKeyA.getRight() + 12, headerY, widths.editKeyA);
    layout.slotKeyB = key (layout.editKeyA.getRight() + 30, headerY, juce::jmin (widths.slotKeyB, layout.slotKeyLimit));
    layout.editKeyB = key (layout.slotKeyB.getRight() + 12, headerY, widths.editKeyB);
    layout.scaleKey = key (w - widths.scaleKey - makerRoom, headerY, widths.scaleKey);

    // Tab row, in display order.
    constexpr int tabY = 51;
    int x = 30;
    for (const auto tab : tabOrder)
    {
        const auto width = widths.tabKeys[static_cast<size_t> (tab)];
        // Stored by tab number while x follows the display order, so tabOrder can change without
        // touching the code that reads tabKeys.
        layout.tabKeys[static_cast<size_t> (tab)] = key (x, tabY, width);
        x += width + 12;
    }
    // The 6 extra pixels bring the right edge to w - 30, matching the 30 at which the tabs start.
    layout.helpKey = key (w - 36 - widths.helpKey, tabY, widths.helpKey + 6);
    layout.presetsKey = key (layout.helpKey.getX() - widths.presetsKey - 16, tabY, widths.presetsKey);

    layout.chart = { 20, 74, w - 40, h - 196 };
    layout.content = contentArea (w, h);

    // Bottom area.
    const int knobY = h - 96;
    const int selectorY = h - 78;
    // Three pixels below the selectors, so that keys 16 high and selectors 22 high share the
    // centre line h - 67.
    const int keyY = h - 75;
    const int lowerKeyY = h - 34;
    layout.levelKnob = { 28, knobY, 58, knobHeight };
    layout.frequencyKnob = { 105, knobY, 60, knobHeight };
    // Selectors start at 112, clear of the level knob that ends at 86; those shown beside the
    // frequency knob, which ends at 165, start at 178.
    layout.viewSelector = selector (112, selectorY, 280);
    layout.hviewSelector = selector (112, selectorY, 200);
    layout.dviewSelector = selector (178, selectorY, 240);
    layout.yviewSelector = selector (178, selectorY, 236);
    layout.tviewSelector = selector (112, selectorY, 150);
    layout.pviewSelector = selector (112, selectorY, 220);
    layout.aviewSelector = selector (112, selectorY, 236);
    layout.iviewSelector = selector (178, selectorY, 250);
    layout.rviewSelector = selector (178, selectorY, 330);
    layout.lviewSelector = selector (112, selectorY, 380);
    layout.qmodeSelector = selector (28, selectorY, 250);
    layout.qviewSelector = selector (300, selectorY, 330);
    // Clears iviewSelector, which ends at 428, but lies across lviewSelector, which ends at 492,
    // so the two must not be visible together.
    layout.channelSelector = selector (438, selectorY, 98);

    layout.loadAudioKey = key (28, keyY, widths.loadAudioKey);
    layout.resetKey = key (28, keyY, widths.resetKey + 8);
    layout.verifyKey = key (112, keyY, widths.verifyKey);
    layout.liveKey = key (552, keyY, widths.liveKey);
    layout.runKey = key (layout.liveKey.getRight() + 14, keyY, widths.runKey + 8);
    layout.playKey = key (28, lowerKeyY, widths.playKey + 8);

    // From here each key starts 18 pixels after the one before, so a longer text moves the rest to
    // the right.
    layout.differenceKey = key (112, lowerKeyY, widths.differenceKey);
    layout.holdKey = key (layout.differenceKey.getRight() + 18, lowerKeyY, widths.holdKey);
    layout.clearKey = key (layout.holdKey.getRight() + 18, lowerKeyY, widths.clearKey);
    layout.exportKey = key (layout.clearKey.getRight() + 18, lowerKeyY, widths.exportKey);
    return layout;
}
} // namespace trelka::plugin
