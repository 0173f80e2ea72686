/*
 * Shows or hides the help overlay, closing the browser before help opens.
 */
#include "ui/editor/MainView.h"

namespace trelka::plugin
{
void MainView::showHelp (bool show)
{
    if (show)
    {
        browser.close();
        helpView.setTab (getSetting ("tab"));
        helpView.toFront (false);
    }
    helpView.setVisible (show);
    helpKey.setOn (show);
}
} // namespace trelka::plugin
