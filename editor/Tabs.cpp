#include "editor/Tabs.h"

#include <algorithm>

namespace trelka::plugin
{
ViewSetting viewSetting (int tab)
{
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
    if (tab < 0 || tab >= static_cast<int> (byTab.size()))
        return {};
    return byTab[static_cast<std::size_t> (tab)];
}

int stepTab (int tab, int steps)
{
    const auto count = static_cast<int> (tabOrder.size());
    const auto found = std::find (tabOrder.begin(), tabOrder.end(), tab);
    const auto position = found == tabOrder.end() ? 0 : static_cast<int> (found - tabOrder.begin());
    return tabOrder[static_cast<std::size_t> (((position + steps) % count + count) % count)];
}
} // namespace trelka::plugin
