/*
 * Fits a view of fixed base size into a window of any size and hands it the keyboard. The view is
 * laid out at its base size and only its transform follows the window, while a timer started with
 * the window asks for focus until the view has it.
 */
#include "editor/FullScreenWindow.h"

#include "ui/Theme.h"

namespace trelka::plugin
{
juce::AffineTransform fullScreenTransform (int windowWidth, int windowHeight, int baseWidth, int baseHeight)
{
    const auto w = static_cast<float> (windowWidth);
    const auto h = static_cast<float> (windowHeight);
    const auto bw = static_cast<float> (baseWidth);
    const auto bh = static_cast<float> (baseHeight);
    // The smaller ratio keeps both sides inside. For 1100 x 660 in 1920 x 1080 it is 1080 / 660 =
    // 1.636, which makes the view 1800 wide and leaves bars of 60.
    const auto s = juce::jmin (h / bh, w / bw);
    return juce::AffineTransform::scale (s).translated ((w - bw * s) / 2.0f, (h - bh * s) / 2.0f);
}

FullScreenWindow::FullScreenWindow (juce::Component& view, int width, int height)
    : content (view), baseWidth (width), baseHeight (height)
{
    tooltipWindow.setLookAndFeel (&look);
    startTimer (50);
}

FullScreenWindow::~FullScreenWindow()
{
    tooltipWindow.setLookAndFeel (nullptr);
    removeChildComponent (&content);
}

void FullScreenWindow::paint (juce::Graphics& g)
{
    g.fillAll (ui::theme::background);
}

bool FullScreenWindow::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() != juce::KeyPress::escapeKey && key.getKeyCode() != juce::KeyPress::F11Key)
        return false;
    if (onClose)
        onClose();
    return true;
}

void FullScreenWindow::focusGained (FocusChangeType)
{
    content.grabKeyboardFocus();
}

void FullScreenWindow::timerCallback()
{
    // True also counts focus held by a child of the view.
    if (content.hasKeyboardFocus (true))
        stopTimer();
    else if (isShowing())
        content.grabKeyboardFocus();
}

void FullScreenWindow::resized()
{
    content.setBounds (0, 0, baseWidth, baseHeight);
    content.setTransform (fullScreenTransform (getWidth(), getHeight(), baseWidth, baseHeight));
}
} // namespace trelka::plugin
