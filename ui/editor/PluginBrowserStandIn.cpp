/*
 * Keeps the slot and its unload flag, then comes to the front without taking keyboard focus.
 */
#include "ui/editor/PluginBrowserStandIn.h"

namespace trelka::plugin
{
PluginBrowserStandIn::PluginBrowserStandIn()
{
    setInterceptsMouseClicks (false, false);
}

void PluginBrowserStandIn::openFor (int newSlot, bool slotHasPlugin)
{
    slot = newSlot;
    unloadable = slotHasPlugin;
    setVisible (true);
    toFront (false);
}

void PluginBrowserStandIn::close()
{
    if (isVisible())
        setVisible (false);
}

// Nothing is drawn, so there are no texts to add.
void PluginBrowserStandIn::collectTexts (juce::StringArray&) {}
} // namespace trelka::plugin
