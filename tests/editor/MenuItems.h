#pragma once

// A pop-up menu read back item by item, as the user would see it.

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace trelka::test
{
struct MenuLine
{
    int id = 0;
    juce::String text;
    bool enabled = false;
    bool ticked = false;
    bool header = false;
    bool separator = false;
};

inline std::vector<MenuLine> menuLines (const juce::PopupMenu& menu)
{
    std::vector<MenuLine> lines;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        lines.push_back ({ item.itemID, item.text, item.isEnabled, item.isTicked, item.isSectionHeader, item.isSeparator });
    }
    return lines;
}

// The item of an id; fails the test and gives an empty line when there is none.
inline MenuLine menuItem (const juce::PopupMenu& menu, int id)
{
    for (const auto& line : menuLines (menu))
        if (line.id == id && ! line.header && ! line.separator)
            return line;
    ADD_FAILURE() << "no item " << id;
    return {};
}
} // namespace trelka::test
