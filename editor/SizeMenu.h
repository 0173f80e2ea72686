#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace trelka::plugin
{
// The scale key's menu. Sizes have the ids 1 to 3 (index + 1), scales their percentage + 100;
// in full screen the one item "Exit full screen" has the id 1.
inline constexpr int fullScreenItemId = 4;
inline constexpr int exitFullScreenItemId = 1;
inline constexpr std::array<int, 6> scalePercentages { 85, 100, 125, 150, 175, 200 };

juce::PopupMenu makeSizeMenu (int sizeIndex, float scale, bool fullScreen);

// What a result of the menu asks for.
struct SizeMenuChoice
{
    enum Action
    {
        nothing,
        enterFullScreen,
        leaveFullScreen,
        resize
    };

    Action action = nothing;
    int sizeIndex = 1;
    float scale = 1.0f;
};

// The choice a menu result makes, for a menu shown in or out of full screen at the given size
// and scale; 0 (dismissed) and unknown ids ask for nothing.
SizeMenuChoice sizeMenuChoice (int result, bool fullScreen, int sizeIndex, float scale);
} // namespace trelka::plugin
