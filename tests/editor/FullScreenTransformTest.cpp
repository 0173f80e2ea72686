#include "editor/FullScreenWindow.h"

#include <gtest/gtest.h>

namespace
{
using trelka::plugin::fullScreenTransform;

TEST (FullScreenTransform, FillsTheDisplayKeepingTheProportionsCentred)
{
    struct Case
    {
        int windowW, windowH, baseW, baseH;
        float left, top, right, bottom; // where the view's corners land
    };
    const Case cases[] = {
        // 1600 x 1000: the width limits (1600 / 1240); 744 x 1.2903 = 960 leaves 20 above and below.
        { 1600, 1000, 1240, 744, 0, 20, 1600, 980 },
        { 1600, 1000, 1100, 660, 0, 20, 1600, 980 },
        { 1600, 1000, 1440, 864, 0, 20, 1600, 980 },
        // 16:9 at 1920 x 1080: the height limits (1080 / 744); 1240 x 1.4516 = 1800 leaves 60 each side.
        { 1920, 1080, 1240, 744, 60, 0, 1860, 1080 },
        // The base size itself: no scale, no bars.
        { 1240, 744, 1240, 744, 0, 0, 1240, 744 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.windowW) + "x" + juce::String (c.windowH) + " " + juce::String (c.baseW));
        const auto t = fullScreenTransform (c.windowW, c.windowH, c.baseW, c.baseH);
        const auto topLeft = juce::Point<float> (0, 0).transformedBy (t);
        const auto bottomRight = juce::Point<float> ((float) c.baseW, (float) c.baseH).transformedBy (t);
        EXPECT_NEAR (topLeft.x, c.left, 1.0e-3f);
        EXPECT_NEAR (topLeft.y, c.top, 1.0e-3f);
        EXPECT_NEAR (bottomRight.x, c.right, 1.0e-3f);
        EXPECT_NEAR (bottomRight.y, c.bottom, 1.0e-3f);
    }
}
} // namespace
