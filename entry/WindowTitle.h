#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace trelka
{
// Gives a shown top-level window its title as window managers and desktop tools read it:
// _NET_WM_NAME (and _NET_WM_ICON_NAME) in UTF-8, beside the WM_NAME that JUCE alone sets, so
// that whatever finds or closes windows by name finds this one. Message thread; does nothing for
// a window without a peer or without an X display.
void setWindowManagerTitle (juce::Component& window, const juce::String& title);
} // namespace trelka
