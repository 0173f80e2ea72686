#pragma once

#include "ui/MenuLook.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace trelka::plugin
{
// The transform that shows a view of the base size in a window as large as it can, keeping its
// proportions, centred between bars.
juce::AffineTransform fullScreenTransform (int windowWidth, int windowHeight, int baseWidth, int baseHeight);

// A borderless top-level window that shows the editor's main view over a whole display. It
// holds the view without owning it and gives it back when it goes.
class FullScreenWindow final : public juce::Component, private juce::Timer
{
public:
    FullScreenWindow (juce::Component& view, int baseWidth, int baseHeight);
    ~FullScreenWindow() override;

    // Called by escape and F11.
    std::function<void()> onClose;

    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

    // The view takes the keys whenever the window gets them.
    void focusGained (FocusChangeType cause) override;

private:
    // An X window can take the focus only once it is mapped and framed, and JUCE may miss the
    // moment the window manager gives it: until the view has the keys, it asks for them again.
    void timerCallback() override;

    juce::Component& content;
    const int baseWidth;
    const int baseHeight;
    ui::MenuLook look;
    juce::TooltipWindow tooltipWindow { this, 600 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FullScreenWindow)
};
} // namespace trelka::plugin
