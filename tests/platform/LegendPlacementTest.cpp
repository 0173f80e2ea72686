#include "platform/LegendPlacement.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using trelka::LegendCorner;
using Box = juce::Rectangle<float>;

constexpr auto nan = std::numeric_limits<float>::quiet_NaN();

// A 400 x 200 plot at (50, 20); a 100 x 40 legend 10 from its edges fits in four corners:
// top left (60, 30), top right (340, 30), bottom left (60, 170), bottom right (340, 170); the
// margin of 4 grows each box to see a curve that runs just past it.
const Box plot { 50.0f, 20.0f, 400.0f, 200.0f };
const Box topLeft { 60.0f, 30.0f, 100.0f, 40.0f };
const Box topRight { 340.0f, 30.0f, 100.0f, 40.0f };
const Box bottomLeft { 60.0f, 170.0f, 100.0f, 40.0f };
const Box bottomRight { 340.0f, 170.0f, 100.0f, 40.0f };

trelka::PixelLines line (std::initializer_list<juce::Point<float>> points)
{
    return { std::vector<juce::Point<float>> (points) };
}

TEST (LegendPlacement, TakesTheFirstCornerNoCurveCrossesFromThePreferredOne)
{
    const trelka::PixelLines flatAtTheTop = line ({ { 50.0f, 40.0f }, { 450.0f, 40.0f } });
    const trelka::PixelLines risingLeftToRight = line ({ { 50.0f, 210.0f }, { 450.0f, 25.0f } });
    const trelka::PixelLines lowLeftCorner = line ({ { 50.0f, 180.0f }, { 120.0f, 180.0f } });
    const struct
    {
        const char* what;
        trelka::PixelLines lines;
        LegendCorner preferred;
        Box expected;
    } cases[] = {
        { "no curve: the preferred corner", {}, LegendCorner::topLeft, topLeft },
        { "no curve, bottom preferred", {}, LegendCorner::bottomLeft, bottomLeft },
        { "a line along the top frees the bottom", flatAtTheTop, LegendCorner::topLeft, bottomLeft },
        { "from the bottom right on, round to the bottom left", flatAtTheTop, LegendCorner::bottomRight, bottomRight },
        // y = 210 - 185 (x - 50) / 400: 205 at x 60 (in the bottom left box), 28 at x 444 (in the
        // top right box's margin), 78 at x 336 (above the bottom right one), 159 to 205 over the
        // top left one (below it).
        { "a rising line crosses two corners", risingLeftToRight, LegendCorner::topRight, bottomRight },
        { "the rising line leaves the preferred top left", risingLeftToRight, LegendCorner::topLeft, topLeft },
        { "data in the low left corner", lowLeftCorner, LegendCorner::bottomLeft, bottomRight },
    };
    for (const auto& c : cases)
    {
        const auto place = trelka::placeLegend (plot, 100.0f, 40.0f, 10.0f, 4.0f, c.preferred, c.lines);
        EXPECT_EQ (place.box, c.expected) << c.what;
        EXPECT_TRUE (place.clear) << c.what;
    }
}

// Lines in all four corners, none in the middle: midway along the preferred edge.
TEST (LegendPlacement, WithEveryCornerCrossedTriesMidwayAlongTheEdges)
{
    trelka::PixelLines corners;
    corners.push_back ({ { 50.0f, 40.0f }, { 170.0f, 40.0f } });
    corners.push_back ({ { 330.0f, 40.0f }, { 450.0f, 40.0f } });
    corners.push_back ({ { 50.0f, 180.0f }, { 170.0f, 180.0f } });
    corners.push_back ({ { 330.0f, 180.0f }, { 450.0f, 180.0f } });
    // Midway: x (60 + 340) / 2 = 200.
    EXPECT_EQ (trelka::placeLegend (plot, 100.0f, 40.0f, 10.0f, 4.0f, LegendCorner::bottomRight, corners).box,
               (Box { 200.0f, 170.0f, 100.0f, 40.0f }));
    EXPECT_EQ (trelka::placeLegend (plot, 100.0f, 40.0f, 10.0f, 4.0f, LegendCorner::topLeft, corners).box,
               (Box { 200.0f, 30.0f, 100.0f, 40.0f }));
    corners.push_back ({ { 50.0f, 50.0f }, { 450.0f, 50.0f } }); // the top midway taken too
    EXPECT_EQ (trelka::placeLegend (plot, 100.0f, 40.0f, 10.0f, 4.0f, LegendCorner::topLeft, corners).box,
               (Box { 200.0f, 170.0f, 100.0f, 40.0f }));
}

TEST (LegendPlacement, WithEveryPlaceCrossedTakesTheLeastCrossedAndSaysSo)
{
    // Two lines across the top, one across the bottom: the top places are crossed twice, the
    // bottom ones once; from the preferred top right the order runs top right, bottom left,
    // bottom right, top left, then the middles, so bottom left is the first of the least crossed.
    trelka::PixelLines lines;
    lines.push_back ({ { 50.0f, 40.0f }, { 450.0f, 40.0f } });
    lines.push_back ({ { 50.0f, 50.0f }, { 450.0f, 50.0f } });
    lines.push_back ({ { 50.0f, 170.0f }, { 450.0f, 170.0f } });
    const auto place = trelka::placeLegend (plot, 100.0f, 40.0f, 10.0f, 4.0f, LegendCorner::topRight, lines);
    EXPECT_EQ (place.box, bottomLeft);
    EXPECT_FALSE (place.clear);
}

TEST (LegendPlacement, CountsSegmentsAndLonePointsAndBreaksAtGaps)
{
    const struct
    {
        const char* what;
        trelka::PixelLines lines;
        int expected;
    } cases[] = {
        { "a segment wholly inside", line ({ { 70.0f, 40.0f }, { 80.0f, 50.0f } }), 1 },
        { "a segment passing through without a point inside", line ({ { 55.0f, 25.0f }, { 200.0f, 100.0f } }), 1 },
        { "a segment passing by", line ({ { 200.0f, 25.0f }, { 440.0f, 100.0f } }), 0 },
        { "two segments inside", line ({ { 70.0f, 40.0f }, { 80.0f, 50.0f }, { 90.0f, 40.0f } }), 2 },
        // The gap (NaN) breaks the line: the segment that would join the two sides across the
        // box does not count.
        { "a gap across the box", line ({ { 55.0f, 50.0f }, { nan, nan }, { 200.0f, 50.0f } }), 0 },
        { "a lone point inside", line ({ { 100.0f, 50.0f } }), 1 },
        { "a lone point outside", line ({ { 300.0f, 50.0f } }), 0 },
        { "a lone point that is not finite", line ({ { nan, 50.0f } }), 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (trelka::crossingsOf (topLeft, c.lines), c.expected) << c.what;
}
} // namespace
