#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace trelka::plugin
{
// Stand-in for the help overlay until it lands: it keeps the tab it would explain, draws nothing
// and lets clicks through to the view.
class HelpView final : public juce::Component
{
public:
    HelpView();

    std::function<void()> onClose;

    void setTab (int newTab);
    int getTab() const { return tab; }

private:
    int tab = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HelpView)
};
} // namespace trelka::plugin
