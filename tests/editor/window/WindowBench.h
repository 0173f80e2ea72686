#pragma once

// The editor in a window of its own on the display tools/test.sh provides (1600 x 1000 Xvfb with
// a window manager), as the standalone program shows it.

#include "tests/editor/EditorBench.h"
#include "tests/editor/window/XInput.h"

#include <cstdlib>

namespace trelka::test
{
class WindowBench : public EditorBench
{
protected:
    void SetUp() override
    {
        if (std::getenv ("DISPLAY") == nullptr)
            GTEST_SKIP() << "needs the display that tools/test.sh starts";
        const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea;
        if (area != juce::Rectangle<int> (0, 0, 1600, 1000))
            GTEST_SKIP() << "needs a 1600 x 1000 display, not " << area.toString();
        letXErrorsPassAsTheProgramDoes();
    }

    void showInWindow (plugin::TrelkaEditor& shown)
    {
        window = std::make_unique<juce::DocumentWindow> ("Trelka editor test", juce::Colours::black,
                                                         juce::DocumentWindow::closeButton);
        window->setContentNonOwned (&shown, true);
        window->setTopLeftPosition (60, 60);
        window->setVisible (true);
        pumpFor (300);
    }

    void TearDown() override
    {
        if (window != nullptr)
            window->clearContentComponent();
        editor.reset();
        window.reset();
    }

    std::unique_ptr<juce::DocumentWindow> window;
};
} // namespace trelka::test
