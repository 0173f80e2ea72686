#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace trelka::ui
{
// The look of pop-up menus, tooltips and text editors: light menus and dark tooltips and
// editors in the theme's ink, written in the embedded typeface.
class MenuLook : public juce::LookAndFeel_V4
{
public:
    MenuLook();

    juce::Font getPopupMenuFont() override;
};
} // namespace trelka::ui
