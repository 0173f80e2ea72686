#pragma once

#include "ui/TextSource.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace trelka::ui
{
// A key that is only its text: a dot before it for toggles, a chevron after it for menus. It
// draws dark on the light frame, or white when it stands on a dark background.
class TextKey : public juce::Component,
                public juce::SettableTooltipClient,
                public TextSource
{
public:
    enum Style
    {
        plain = 0,
        toggle = 1,
        menu = 2
    };

    TextKey (juce::String keyText, int keyStyle);

    // Run when the key is released inside itself while enabled.
    std::function<void()> onClick;

    void setText (const juce::String& newText);
    const juce::String& getText() const { return text; }
    void setOn (bool shouldBeOn);
    bool isOn() const { return on; }
    // Set once by the owner, before the key is shown.
    void setDark (bool standsOnDark) { dark = standsOnDark; }

    // The width that fits the text with its dot or chevron.
    int idealWidth() const;

    void paint (juce::Graphics& g) override;
    void mouseUp (const juce::MouseEvent& event) override;

    void collectTexts (juce::StringArray& texts) override;

private:
    juce::Colour textColour() const;

    juce::String text;
    int style;
    bool on = false;
    bool dark = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextKey)
};
} // namespace trelka::ui
