/*
 * Pins the three chart colour functions to exact ARGB values, each through a table of inputs and
 * expected colours. The tables go past both ends of the valid input, so wrapping, the grey
 * fallback and clamping are fixed along with the ordinary colours.
 */
#include "report/ChartColours.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using namespace trelka::plugin;

TEST (SeriesColour, TenColoursWrappingBothWays)
{
    struct Case
    {
        int index;
        juce::uint32 argb;
    };
    // Index 21 wraps to 1 and -11 to 9. C++'s % keeps the sign of a negative index, so the
    // negative rows fail if the wrap is a bare remainder.
    const Case cases[] = {
        { 0, 0xffff8a3d }, { 1, 0xff3ec7ff }, { 2, 0xffffd23f }, { 5, 0xffff5d73 }, { 9, 0xfff07cd8 },
        { 10, 0xffff8a3d }, { 21, 0xff3ec7ff }, { -1, 0xfff07cd8 }, { -10, 0xffff8a3d }, { -11, 0xfff07cd8 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (seriesColour (c.index).getARGB(), c.argb) << c.index;
}

TEST (OrderColour, SevenOrdersThenGrey)
{
    struct Case
    {
        int order;
        juce::uint32 argb;
    };
    const Case cases[] = {
        { 1, 0xffe8ecf1 }, { 2, 0xffff8a3d }, { 3, 0xffffd23f }, { 4, 0xff5ee38b }, { 5, 0xff3ec7ff },
        { 6, 0xffb07cff }, { 7, 0xffff5d73 }, { 8, 0xff9aa4b2 }, { 0, 0xff9aa4b2 }, { -2, 0xff9aa4b2 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (orderColour (c.order).getARGB(), c.argb) << c.order;
}

// The eight stops sit at (floor + k (top - floor) / 7); beyond the ends the end colours stay.
TEST (InfernoColour, StopsAndEnds)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float level;
        juce::uint32 argb;
    };
    // Seven steps over 140 dB put the stops 20 dB apart. NaN compares false with everything, yet
    // must still give the floor colour.
    const Case cases[] = {
        { -140.0f, 0xff000004 }, { -120.0f, 0xff280b54 }, { -100.0f, 0xff65156e }, { -80.0f, 0xff9f2a63 },
        { -60.0f, 0xffd44842 },  { -40.0f, 0xfff57d15 },  { -20.0f, 0xfffac127 },  { 0.0f, 0xfffcffa4 },
        { -150.0f, 0xff000004 }, { 12.0f, 0xfffcffa4 },   { nan, 0xff000004 },     { inf, 0xfffcffa4 },
        { -inf, 0xff000004 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (infernoColour (c.level, -140.0f, 0.0f).getARGB(), c.argb) << c.level;

    // Between two stops the colour lies between them, channel by channel.
    const auto between = infernoColour (-130.0f, -140.0f, 0.0f);
    // -130 is halfway between the stops at -140 and -120, and the strict bounds reject a map that
    // snaps to either.
    EXPECT_GT (between.getRed(), 0x00);
    EXPECT_LT (between.getRed(), 0x28);
    EXPECT_GT (between.getBlue(), 0x04);
    EXPECT_LT (between.getBlue(), 0x54);
}
} // namespace
