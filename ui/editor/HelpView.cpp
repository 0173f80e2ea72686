/*
 * Remembers the tab to explain and repaints only when that tab changes.
 */
#include "ui/editor/HelpView.h"

namespace trelka::plugin
{
HelpView::HelpView()
{
    setInterceptsMouseClicks (false, false);
}

void HelpView::setTab (int newTab)
{
    if (newTab == tab)
        return;
    tab = newTab;
    repaint();
}
} // namespace trelka::plugin
