/*
 * Maps a key press, together with the current selection and list size, to a select, load or close
 * action. It is a pure function: nothing is selected or loaded here, the caller acts on the
 * returned value. Movement targets may overshoot either end, because clampSelection brings them
 * back into the rows.
 */
#include "catalogue/BrowserKeys.h"

#include "catalogue/BrowserLayout.h"
#include "catalogue/BrowserRows.h"

namespace trelka::plugin
{
BrowserKeyAction browserKeyAction (const juce::KeyPress& key, int selected, int viewportHeight, int numRows)
{
    const auto modifiers = key.getModifiers();
    if (modifiers.isShiftDown() || modifiers.isCtrlDown() || modifiers.isAltDown())
        return {};

    // Counts whole rows: 300 px / 22 gives 13. In a view lower than one row this is 0, so the page
    // keys keep the current row.
    const int page = viewportHeight / browserRowHeight;
    const auto move = [&] (int target) -> BrowserKeyAction
    {
        // With no row there is nothing to select, but the key is still the browser's.
        if (numRows == 0)
            return { BrowserKeyAction::select, -1 };
        return { BrowserKeyAction::select, clampSelection (target, numRows) };
    };

    const int code = key.getKeyCode();
    if (code == juce::KeyPress::downKey)
        return move (selected + 1);
    if (code == juce::KeyPress::upKey)
        return move (selected - 1);
    if (code == juce::KeyPress::pageDownKey)
        return move (selected + page);
    if (code == juce::KeyPress::pageUpKey)
        return move (selected - page);
    if (code == juce::KeyPress::returnKey)
        return { BrowserKeyAction::load, selected };
    if (code == juce::KeyPress::escapeKey)
        return { BrowserKeyAction::close, selected };
    return {};
}
} // namespace trelka::plugin
