#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace trelka::plugin
{
// The window a hosted plug-in's editor lives in. It only reports its close button; the slot
// that owns it decides when it goes.
class HostedWindow final : public juce::DocumentWindow
{
public:
    using juce::DocumentWindow::DocumentWindow;
    ~HostedWindow() override;

    // The plug-in's editor sizes itself in its own pixels; the desktop's scale is not applied.
    float getDesktopScaleFactor() const override { return 1.0f; }
    void closeButtonPressed() override;

    std::function<void()> onClose;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HostedWindow)
};
} // namespace trelka::plugin
