#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace trelka::plugin
{
// The widths the layout takes from the keys' texts: each key's ideal width (the text's width
// plus the room for its dot or chevron), and the header's width where the slot keys begin.
struct MainViewKeyWidths
{
    int header = 0;
    int maker = 0; // the maker's name, painted at the right end of the header row
    int slotKeyA = 0, editKeyA = 0, slotKeyB = 0, editKeyB = 0;
    int scaleKey = 0, listenKey = 0, presetsKey = 0, helpKey = 0;
    std::array<int, 12> tabKeys {}; // by tab number
    int loadAudioKey = 0, resetKey = 0, verifyKey = 0, liveKey = 0, runKey = 0, playKey = 0;
    int differenceKey = 0, holdKey = 0, clearKey = 0, exportKey = 0;
};

// Where every child of the main view sits, in the view's own unscaled pixels. Children that
// share a place are never shown together; the tab decides which one is.
struct MainViewLayout
{
    juce::Rectangle<int> slotKeyA, editKeyA, slotKeyB, editKeyB, scaleKey, listenKey;
    std::array<juce::Rectangle<int>, 12> tabKeys; // by tab number
    juce::Rectangle<int> presetsKey, helpKey;
    juce::Rectangle<int> chart;   // and the checks panel
    juce::Rectangle<int> content; // the browser and the help overlay
    juce::Rectangle<int> levelKnob, frequencyKnob;
    juce::Rectangle<int> viewSelector, hviewSelector, dviewSelector, yviewSelector, tviewSelector,
        pviewSelector, aviewSelector, iviewSelector, rviewSelector, lviewSelector, qmodeSelector,
        qviewSelector, channelSelector;
    juce::Rectangle<int> loadAudioKey, resetKey, verifyKey, liveKey, runKey, playKey;
    juce::Rectangle<int> differenceKey, holdKey, clearKey, exportKey;
    int slotKeyLimit = 0; // the widest a slot key may be, so that the slot keys stay clear of LISTEN
};

// The rectangle of the browser and the help overlay in a view of width w and height h.
juce::Rectangle<int> contentArea (int w, int h);

// The layout of a view of width w and height h. It depends on the size and the key texts only,
// never on the tab.
MainViewLayout layoutMainView (int w, int h, const MainViewKeyWidths& widths);
} // namespace trelka::plugin
