#include "report/ChartRenderer.h"
#include "tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using namespace trelka::plugin;

constexpr int width = 1400, height = 780;
constexpr juce::uint32 background = 0xff0f1216, panel = 0xff151a21, grid = 0xff2d3540, minorGrid = 0xff1f252e;

juce::uint32 pixel (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y).getARGB();
}

// Where x lands on the default axis: 1288 pixels for the three decades from 20 Hz to 20 kHz.
int columnOf (double hz)
{
    return juce::roundToInt (84.0 + 1288.0 * std::log10 (hz / 20.0) / 3.0);
}

// Pixels checked here carry no text: text depends on the font rasteriser, lines and fills do not.
TEST (LineChart, EmptyChartHasBackgroundPanelAndGrid)
{
    const auto image = lineChartImage ({}, width, height);
    ASSERT_EQ (image.getWidth(), width);
    ASSERT_EQ (image.getHeight(), height);

    EXPECT_EQ (pixel (image, 2, 2), background);
    EXPECT_EQ (pixel (image, 1398, 778), background);
    EXPECT_EQ (pixel (image, 500, 400), panel);

    // Decade lines at 100 Hz, 1 kHz and 10 kHz: 84 + 1288 log10 (f / 20) / 3 = 384.1, 813.4, 1242.7.
    for (const auto x : { 384, 813, 1243 })
    {
        auto found = false;
        for (int dx = -1; dx <= 1; ++dx)
            found = found || pixel (image, x + dx, 400) == grid;
        EXPECT_TRUE (found) << "decade line near x " << x;
    }
    EXPECT_EQ (columnOf (100.0), 384);
    EXPECT_EQ (pixel (image, 513, 400), minorGrid); // 200 Hz: 513.3
    EXPECT_EQ (pixel (image, 550, 400), panel);     // between 200 and 300 Hz

    // -60 to 6 dB in steps of 10: the zero line (brighter) at 718 - 644 × 60 / 66 = 132.5.
    EXPECT_EQ (pixel (image, 550, juce::roundToInt (718.0 - 644.0 * 50.0 / 66.0)), grid); // -10 dB
    EXPECT_NE (pixel (image, 550, 133), grid);
    EXPECT_NE (pixel (image, 550, 133), panel);
}

// A point that cannot be drawn ends the line: the curve goes on after it as a new line.
TEST (LineChart, PointsThatCannotBeDrawnBreakTheLine)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char* what;
        std::vector<double> xs, ys;
    };
    const Case cases[] = {
        { "NaN level", { 100, 250, 1000, 2000, 10000 }, { 1, 1, nan, 1, 1 } },
        { "infinite level", { 100, 250, 1000, 2000, 10000 }, { 1, 1, -std::numeric_limits<double>::infinity(), 1, 1 } },
        { "zero frequency on a log axis", { 100, 250, 0, 2000, 10000 }, { 1, 1, 1, 1, 1 } },
    };
    // y from -10 to 10: level 1 lies at 718 - 644 × 11 / 20 = 363.8; the grid lines at 331.6 and 396.
    const auto row = 364;
    for (const auto& c : cases)
    {
        PlotSpec spec;
        spec.yMin = -10.0;
        spec.yMax = 10.0;
        spec.addSeries ("", c.xs, c.ys, juce::Colour (0xffff0000), false, 3.0f);
        const auto image = lineChartImage (spec, width, height);
        EXPECT_EQ (pixel (image, 530, row), 0xffff0000) << c.what;  // between 200 and 250 Hz: drawn
        EXPECT_EQ (pixel (image, 760, row), panel) << c.what;       // between 700 and 800 Hz: the gap
        EXPECT_EQ (pixel (image, 1000, row), 0xffff0000) << c.what; // between 2 and 3 kHz: drawn again
    }
}

TEST (LineChart, LegendOnlyForNamedSeriesOrNotes)
{
    // The legend's top right corner: 172 pixels wide at x 1190, from y 84; (1300, 95) is inside
    // its first row, right of any short name.
    struct Case
    {
        const char* what;
        const char* name;
        bool note;
        bool legend;
    };
    const Case cases[] = {
        { "an unnamed series", "", false, false },
        { "a named series", "A", false, true },
        { "a note alone", "", true, true },
    };
    for (const auto& c : cases)
    {
        PlotSpec spec;
        spec.addSeries (c.name, { 100.0, 200.0 }, { -30.0, -30.0 }, juce::Colours::orange);
        if (c.note)
            spec.notes.push_back ("x");
        const auto image = lineChartImage (spec, width, height);
        EXPECT_EQ (pixel (image, 1300, 95) != panel, c.legend) << c.what;
    }
}

// Levels from -48 to 0 dBFS with a dot at each end: the range is widened by 2 % of its span on
// each side, so the dot at -48 (x 108.8) and the one at 0 (x 1347.2) are drawn whole, away from
// the frame at x 84 and 1372, whichever side of zero the axis lies.
TEST (LineChart, DotsAtTheEndsOfALinearAxisAreWhole)
{
    struct Case
    {
        double x;
        int centre, left, right; // pixel columns of the dot's centre and of its two sides
    };
    for (const auto& c : { Case { -48.0, 109, 106, 111 }, Case { 0.0, 1347, 1345, 1349 } })
    {
        PlotSpec spec;
        spec.logX = false;
        spec.xMin = -48.0;
        spec.xMax = 0.0;
        spec.yMin = -10.0;
        spec.yMax = 10.0;
        spec.addSeries ("", { c.x }, { 0.0 }, juce::Colour (0xff00ff00), false, 1.0f, true);
        const auto image = lineChartImage (spec, width, height);
        for (const auto column : { c.centre, c.left, c.right })
            EXPECT_EQ (pixel (image, column, 396), 0xff00ff00) << c.x << " at " << column;
    }
}

TEST (LineChart, MarksAndMarkersStayInsideThePlot)
{
    PlotSpec spec;
    spec.yMin = -10.0;
    spec.yMax = 10.0;
    spec.marks.push_back ({ 1500.0, "" });
    spec.marks.push_back ({ 15.0, "" }); // below xMin: not drawn
    spec.addSeries ("", { 250.0, 250.0 }, { 1.0, 1000.0 }, juce::Colour (0xff00ff00), false, 1.0f, true);
    const auto image = lineChartImage (spec, width, height);

    // A chart with markers spans 2 % more of its decades on each side (17.4 Hz to 23 kHz), so a
    // dot at an end is drawn whole. A marker dot of 7 pixels at (250 Hz, 1 dB): x 561.6, y 363.8.
    EXPECT_EQ (pixel (image, 562, 364), 0xff00ff00);
    // The curve up to 1000 dB is clamped and clipped: nothing above the plot area.
    EXPECT_EQ (pixel (image, 562, 70), background);

    // The mark at 1.5 kHz (x 882.8) is dashed, 4 pixels on and 4 off, from top to bottom of the
    // plot; x 887 is plain panel.
    auto dashed = 0;
    for (int y = 74; y < 718; ++y)
        dashed += pixel (image, 883, y) != pixel (image, 887, y) ? 1 : 0;
    EXPECT_GT (dashed, 644 / 4);
    EXPECT_LT (dashed, 644 * 3 / 4);
    EXPECT_EQ (pixel (image, 883, 72), background);
    EXPECT_EQ (pixel (image, 30, 300), background); // where the 15 Hz mark would stand
}

// An image without frames keeps the background; levels map bottom (bin 0) to top.
TEST (Spectrogram, LevelsFromBottomToTopThroughTheInfernoMap)
{
    SpectrogramSpec spec;
    spec.frames = { { -150.0f, 0.0f } }; // one frame: below the floor at the bottom, the top level above
    const auto image = spectrogramImage (spec, width, height);
    EXPECT_EQ (pixel (image, 2, 2), background);
    EXPECT_EQ (pixel (image, 700, 80), 0xfffcffa4);
    EXPECT_EQ (pixel (image, 700, 700), 0xff000004);

    // The colour bar, x 1328 to 1346: the top level at the top row, the floor at the bottom.
    EXPECT_EQ (pixel (image, 1336, 74), 0xfffcffa4);
    EXPECT_EQ (pixel (image, 1336, 717), 0xff000004);
    EXPECT_EQ (pixel (image, 1336, 73), background);

    const auto nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float level;
        juce::uint32 argb;
    };
    const Case cases[] = { { -300.0f, 0xff000004 }, { 40.0f, 0xfffcffa4 }, { nan, 0xff000004 }, { -20.0f, 0xfffac127 } };
    for (const auto& c : cases)
    {
        SpectrogramSpec flat;
        flat.frames = { { c.level, c.level, c.level } };
        EXPECT_EQ (pixel (spectrogramImage (flat, width, height), 400, 400), c.argb) << c.level;
    }

    const auto empty = spectrogramImage ({}, width, height);
    EXPECT_EQ (pixel (empty, 700, 400), background);
    EXPECT_EQ (pixel (empty, 1336, 74), 0xfffcffa4); // the colour bar is still drawn
}

// Frame k of n covers columns from k W / n; each column shows exactly one frame.
TEST (Spectrogram, FramesSpreadAcrossTheImageWidth)
{
    SpectrogramSpec spec;
    spec.frames = { { -140.0f }, { 0.0f }, {} }; // the third frame has no bins: floor colour
    const auto image = spectrogramImage (spec, width, height);
    const auto w = 1226;
    EXPECT_EQ (pixel (image, 84, 400), 0xff000004);
    EXPECT_EQ (pixel (image, 84 + w / 3 - 1, 400), 0xff000004);
    EXPECT_EQ (pixel (image, 84 + w / 3 + 1, 400), 0xfffcffa4);
    EXPECT_EQ (pixel (image, 84 + 2 * w / 3 + 1, 400), 0xff000004);
    EXPECT_EQ (pixel (image, 84 + w - 1, 400), 0xff000004);
    EXPECT_EQ (pixel (image, 84 + w, 400), background);
}

TEST (ChartFont, IsDejaVuSans)
{
    for (const auto bold : { false, true })
    {
        const auto font = chartFont (13.0f, bold);
        const auto typeface = font.getTypefacePtr();
        ASSERT_NE (typeface, nullptr);
        EXPECT_EQ (typeface->getName(), "DejaVu Sans");
        EXPECT_EQ (typeface->getStyle(), bold ? "Bold" : "Book");
        EXPECT_FLOAT_EQ (font.getHeight(), 13.0f);
    }
}

TEST (ChartFiles, WrittenAsPngOrFalse)
{
    const trelka::test::ScratchFolder scratch;
    ASSERT_TRUE (renderLineChart ({}, scratch / "charts/a.png", width, height));
    ASSERT_TRUE (renderSpectrogram ({}, scratch / "charts/b.png", 700, 390));
    const auto a = juce::ImageFileFormat::loadFrom (scratch / "charts/a.png");
    const auto b = juce::ImageFileFormat::loadFrom (scratch / "charts/b.png");
    EXPECT_EQ (a.getBounds(), juce::Rectangle<int> (0, 0, width, height));
    EXPECT_EQ (b.getBounds(), juce::Rectangle<int> (0, 0, 700, 390));
    EXPECT_EQ (pixel (a, 500, 400), panel);

    ASSERT_TRUE ((scratch / "file").replaceWithText ("x"));
    EXPECT_FALSE (renderLineChart ({}, scratch / "file/a.png", width, height));
    EXPECT_FALSE (renderSpectrogram ({}, scratch / "file/b.png", width, height));
}
} // namespace
