/*
 * Answers questions about tabs from fixed tables. View settings are looked up by tab number, while
 * stepping follows the display order in tabOrder, so a position in one is not an index into the
 * other.
 */
#include "editor/Tabs.h"

#include <algorithm>

namespace trelka::plugin
{
ViewSetting viewSetting (Tab tab)
{
    // Rows go by tab number, as tabNames does: CHECKS, number 10, has the null row and PROGRAM
    // comes last.
    static constexpr std::array<ViewSetting, tabCount> byTab { { { settingIds::view, 4 },
                                                                 { settingIds::hview, 2 },
                                                                 { settingIds::dview, 4 },
                                                                 { settingIds::yview, 4 },
                                                                 { settingIds::tview, 2 },
                                                                 { settingIds::aview, 2 },
                                                                 { settingIds::iview, 4 },
                                                                 { settingIds::lview, 5 },
                                                                 { settingIds::qview, 4 },
                                                                 { settingIds::pview, 2 },
                                                                 { nullptr, 0 },
                                                                 { settingIds::rview, 4 } } };
    const auto index = static_cast<std::size_t> (tabValue (tab));
    if (index >= byTab.size())
        return {};
    return byTab[index];
}

bool measuresThroughTwins (Tab tab)
{
    // A tab added later counts as measured by the twins unless it is excluded here.
    return tab != Tab::live && tab != Tab::probe && tab != Tab::performance && tab != Tab::checks;
}

Tab stepTab (Tab tab, int steps)
{
    const auto count = static_cast<int> (tabOrder.size());
    const auto found = std::find (tabOrder.begin(), tabOrder.end(), tab);
    const auto position = found == tabOrder.end() ? 0 : static_cast<int> (found - tabOrder.begin());
    // The remainder of a negative number is negative in C++, hence the second wrap: with 12 tabs,
    // one step back from position 0 gives -1, then 11, CHECKS.
    return tabOrder[static_cast<std::size_t> (((position + steps) % count + count) % count)];
}
} // namespace trelka::plugin
