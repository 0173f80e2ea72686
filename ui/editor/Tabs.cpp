/*
 * Looks up, by tab number, the name of the setting that holds the tab's view and how many views it
 * has.
 */
#include "ui/editor/Tabs.h"

namespace trelka::plugin
{
ViewSetting viewSetting (int tab)
{
    // Rows stand in tab order: tab 3 gives "yview" with 4 views. Tab 10, CHECKS, has a null name,
    // so callers must test it before use.
    static constexpr std::array<ViewSetting, 12> byTab { { { "view", 4 },
                                                           { "hview", 2 },
                                                           { "dview", 4 },
                                                           { "yview", 4 },
                                                           { "tview", 2 },
                                                           { "aview", 2 },
                                                           { "iview", 4 },
                                                           { "lview", 5 },
                                                           { "qview", 4 },
                                                           { "pview", 2 },
                                                           { nullptr, 0 },
                                                           { "rview", 4 } } };
    // -1 or 12 gives an empty setting instead of reading outside the table.
    if (tab < 0 || tab >= static_cast<int> (byTab.size()))
        return {};
    return byTab[static_cast<std::size_t> (tab)];
}
} // namespace trelka::plugin
