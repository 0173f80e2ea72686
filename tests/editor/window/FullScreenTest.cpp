// Full screen on a real display (tools/test.sh's 1600 x 1000 Xvfb with a window manager): the
// view moves into a borderless window over the display and comes back on escape.

#include "tests/editor/window/WindowBench.h"
#include "ui/Theme.h"
#include "editor/SizeMenu.h"

namespace
{
using namespace trelka::plugin;
using trelka::test::pumpFor;
using trelka::test::pumpUntil;

using FullScreen = trelka::test::WindowBench;

// Whether every pixel of the rows is the colour.
bool rowsAre (const juce::Image& image, int firstRow, int lastRow, juce::Colour colour)
{
    for (int y = firstRow; y <= lastRow; ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getARGB() != colour.getARGB())
                return false;
    return true;
}

TEST_F (FullScreen, CoversTheDisplayAndComesBackOnEscape)
{
    struct Case
    {
        int index;
        int width, height;
    };
    for (const auto& c : { Case { 1, 1240, 744 }, Case { 0, 1100, 660 }, Case { 2, 1440, 864 } })
    {
        SCOPED_TRACE (c.index);
        auto& opened = openEditor (c.index, 1.0f);
        showInWindow (opened);
        auto& v = view();

        opened.sizeMenuChosen (fullScreenItemId, false);
        pumpFor (300);

        auto* full = opened.getFullScreenWindow();
        ASSERT_NE (full, nullptr);
        ASSERT_NE (full->getPeer(), nullptr);
        EXPECT_EQ (full->getScreenBounds(), juce::Rectangle<int> (0, 0, 1600, 1000));
        EXPECT_EQ (v.getParentComponent(), full);
        EXPECT_EQ (v.parts().scaleKey.getText(), "FULL SCREEN");

        // The view fills the width; its height 960 leaves bars of 20 above and below.
        const auto topLeft = juce::Point<float> (0, 0).transformedBy (v.getTransform());
        const auto bottomRight = juce::Point<float> ((float) c.width, (float) c.height).transformedBy (v.getTransform());
        EXPECT_NEAR (topLeft.x, 0.0f, 1.0e-3f);
        EXPECT_NEAR (topLeft.y, 20.0f, 1.0e-3f);
        EXPECT_NEAR (bottomRight.x, 1600.0f, 1.0e-3f);
        EXPECT_NEAR (bottomRight.y, 980.0f, 1.0e-3f);

        const auto snapshot = full->createComponentSnapshot (full->getLocalBounds(), true, 1.0f);
        EXPECT_TRUE (rowsAre (snapshot, 0, 19, trelka::ui::theme::background));
        EXPECT_TRUE (rowsAre (snapshot, 980, 999, trelka::ui::theme::background));

        // The view has the keys; escape is not its own, so it reaches the window, which leaves.
        ASSERT_TRUE (pumpUntil ([&] { return v.hasKeyboardFocus (false); }, 2000));
        full->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
        ASSERT_TRUE (pumpUntil ([&] { return opened.getFullScreenWindow() == nullptr; }, 2000));

        EXPECT_EQ (v.getParentComponent(), &opened);
        EXPECT_EQ (v.parts().scaleKey.getText(), "100%");
        EXPECT_EQ (opened.getWidth(), c.width);
        EXPECT_EQ (opened.getHeight(), c.height);
        EXPECT_EQ (v.getBounds(), juce::Rectangle<int> (0, 0, c.width, c.height));
        EXPECT_TRUE (v.getTransform().isIdentity());
        TearDown();
    }
}

TEST_F (FullScreen, TheSizeMenuInFullScreenOnlyLeavesIt)
{
    auto& opened = openEditor (1, 1.25f);
    showInWindow (opened);
    opened.setFullScreen (true);
    pumpFor (300);
    ASSERT_NE (opened.getFullScreenWindow(), nullptr);

    opened.sizeMenuChosen (2, true); // not an item of the full-screen menu
    EXPECT_NE (opened.getFullScreenWindow(), nullptr);
    opened.sizeMenuChosen (exitFullScreenItemId, true);
    EXPECT_EQ (opened.getFullScreenWindow(), nullptr);
    EXPECT_EQ (view().parts().scaleKey.getText(), "125%");
    EXPECT_EQ (opened.getWidth(), 1550);
}
} // namespace
