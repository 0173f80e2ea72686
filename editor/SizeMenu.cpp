/*
 * Builds the size and scale menu, and turns the id picked from it back into an action. Both
 * functions must get the same fullScreen value, since id 1 leaves full screen in one menu and
 * picks the first size in the other.
 */
#include "editor/SizeMenu.h"

#include "editor/EditorGeometry.h"

namespace trelka::plugin
{
namespace
{
// Puts the scale ids at 185 to 300, clear of the sizes and of fullScreenItemId.
constexpr int scaleIdOffset = 100;
} // namespace

juce::PopupMenu makeSizeMenu (int sizeIndex, float scale, bool fullScreen)
{
    juce::PopupMenu menu;
    if (fullScreen)
    {
        menu.addItem (exitFullScreenItemId, "Exit full screen");
        return menu;
    }

    menu.addItem (fullScreenItemId, "Full screen");
    menu.addSectionHeader ("Size");
    // Ids start at 1 because 0 means dismissed. A fourth size would collide with fullScreenItemId.
    for (int i = 0; i < static_cast<int> (editorSizes.size()); ++i)
        menu.addItem (i + 1, editorSizes[static_cast<size_t> (i)].name, true, i == sizeIndex);

    menu.addSectionHeader ("Scale");
    // Rounded so that a float scale can match a whole percentage; a scale not in the list ticks
    // nothing.
    const auto percent = juce::roundToInt (scale * 100.0f);
    for (const auto p : scalePercentages)
        menu.addItem (p + scaleIdOffset, juce::String (p) + " %", true, p == percent);
    return menu;
}

SizeMenuChoice sizeMenuChoice (int result, bool fullScreen, int sizeIndex, float scale)
{
    SizeMenuChoice choice;
    // Starts from the current values, so picking a size keeps the scale and picking a scale keeps
    // the size.
    choice.sizeIndex = sizeIndex;
    choice.scale = scale;

    if (fullScreen)
    {
        if (result == exitFullScreenItemId)
            choice.action = SizeMenuChoice::leaveFullScreen;
        return choice;
    }

    if (result == fullScreenItemId)
    {
        choice.action = SizeMenuChoice::enterFullScreen;
    }
    else if (result >= 1 && result <= static_cast<int> (editorSizes.size()))
    {
        choice.action = SizeMenuChoice::resize;
        choice.sizeIndex = result - 1;
    }
    else
    {
        for (const auto p : scalePercentages)
            if (result == p + scaleIdOffset)
            {
                choice.action = SizeMenuChoice::resize;
                choice.scale = static_cast<float> (p) / 100.0f;
            }
    }
    return choice;
}
} // namespace trelka::plugin
