#include "hosting/HostedWindow.h"

namespace trelka::plugin
{
HostedWindow::~HostedWindow()
{
    // The editor goes first, while its plug-in certainly still exists.
    clearContentComponent();
    onClose = nullptr;
}

void HostedWindow::closeButtonPressed()
{
    if (onClose)
        onClose();
}
} // namespace trelka::plugin
