#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace trelka::plugin
{
// The help overlay over the chart: what the current tab shows, in two to four paragraphs, next
// to the keyboard's keys. Hidden when built; a click anywhere on it closes it. Message thread.
class HelpView final : public juce::Component
{
public:
    HelpView() = default;

    // Called on a click; the main view hides the overlay.
    std::function<void()> onClose;

    // The tab number whose section is shown; repaints when it changes.
    void setTab (int newTab);
    int getTab() const { return tab; }

    void paint (juce::Graphics& g) override;
    void mouseUp (const juce::MouseEvent& event) override;

    // Every text the overlay can show.
    static void collectTexts (juce::StringArray& texts);

private:
    int tab = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HelpView)
};
} // namespace trelka::plugin
