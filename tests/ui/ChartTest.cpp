#include "WidgetTestSupport.h"

#include "ui/Chart.h"

#include <cmath>

namespace
{
using trelka::ui::Chart;
using trelka::ui::Curve;

Curve line (std::vector<double> x, std::vector<double> y, juce::String name = {})
{
    Curve curve;
    curve.x = std::move (x);
    curve.y = std::move (y);
    curve.name = std::move (name);
    return curve;
}

// A level matrix of the given frames, each frame its bins.
std::shared_ptr<const std::vector<std::vector<float>>> levels (std::vector<std::vector<float>> frames)
{
    return std::make_shared<const std::vector<std::vector<float>>> (std::move (frames));
}

// Runs of consecutive painted pixels along a row or a column, with the summed alpha of each.
std::vector<int> runs (const juce::Image& image, bool alongRow, int fixed, int from, int to)
{
    std::vector<int> sums;
    bool inside = false;
    for (int i = from; i < to; ++i)
    {
        const int alpha = alongRow ? image.getPixelAt (i, fixed).getAlpha() : image.getPixelAt (fixed, i).getAlpha();
        if (alpha > 0 && ! inside)
            sums.push_back (0);
        if (alpha > 0)
            sums.back() += alpha;
        inside = alpha > 0;
    }
    return sums;
}

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return a.getBounds() == b.getBounds();
}

class ChartTest : public trelka::test::WidgetTest
{
protected:
    Chart chart;
    const Chart::Axis decibels { 1, -12.0, 12.0, "dB", 1 };
};

TEST_F (ChartTest, PlotAreaLeavesRoomForTheLabels)
{
    const struct
    {
        int w, h;
        juce::Rectangle<float> plot;
    } cases[] = {
        { 600, 300, { 16.0f, 10.0f, 536.0f, 266.0f } },
        { 40, 20, { 16.0f, 10.0f, 0.0f, 0.0f } },
        { 0, 0, { 16.0f, 10.0f, 0.0f, 0.0f } },
    };
    for (const auto& c : cases)
    {
        chart.setSize (c.w, c.h);
        EXPECT_EQ (chart.plotArea(), c.plot) << c.w << " x " << c.h;
    }
}

TEST (ChartRange, SymmetricStepsAndPaddedRanges)
{
    const std::vector<double> steps { 1, 3, 6, 12, 24, 48, 96 };
    const Chart::Axis x { 0, 20.0, 20000.0, "Hz", 0 };
    const Chart::Axis y { 1, -12.0, 12.0, "dB", 1 };
    const struct
    {
        std::vector<double> values;
        bool symmetric;
        double min, max;
    } cases[] = {
        { { 10.0 }, true, -12.0, 12.0 },          // 0.88 × 12 = 10.56 holds 10
        { { 10.56 }, true, -12.0, 12.0 },
        { { -11.0, 2.0 }, true, -24.0, 24.0 },    // the larger magnitude counts
        { { 50.0 }, true, -96.0, 96.0 },
        { { 500.0 }, true, -96.0, 96.0 },         // beyond the last step
        { { 0.5 }, true, -1.0, 1.0 },
        { { 5.0, 5.0 }, false, 4.4, 5.4 },        // span 5, pad 0.4, ticks of 0.2
        { { 0.0, 0.0 }, false, -0.0001, 0.0001 }, // span 0.001
        { { 0.0, 10.0 }, false, -2.0, 12.0 },     // -0.8 .. 10.8 in steps of 2
    };
    for (const auto& c : cases)
    {
        const std::vector<double> xs (c.values.size(), 1000.0);
        const auto fitted = Chart::fitYAxis ({ line (xs, c.values) }, x, y, c.symmetric, steps);
        EXPECT_NEAR (fitted.min, c.min, 1e-9) << c.values.back();
        EXPECT_NEAR (fitted.max, c.max, 1e-9) << c.values.back();
        EXPECT_EQ (fitted.unit, "dB");
        EXPECT_EQ (fitted.decimals, 1);
    }

    // Only finite points inside the x range count; with none the axis stays.
    const auto outside = line ({ 10.0, 1000.0, 30000.0 }, { 90.0, NAN, 90.0 });
    const auto kept = Chart::fitYAxis ({ outside }, x, y, true, steps);
    EXPECT_EQ (kept.min, -12.0);
    EXPECT_EQ (kept.max, 12.0);
    const auto inside = line ({ 10.0, 1000.0, 30000.0 }, { 90.0, 5.0, 90.0 });
    EXPECT_EQ (Chart::fitYAxis ({ outside, inside }, x, y, true, steps).max, 6.0);
    // No steps: the padded range.
    EXPECT_NEAR (Chart::fitYAxis ({ inside }, x, y, true, {}).max, 5.4, 1e-9);
}

TEST_F (ChartTest, CurvesSetTheRangeOnlyWhileAutomatic)
{
    chart.setCurves ({ line ({ 100.0, 1000.0 }, { -3.0, 11.0 }) });
    EXPECT_EQ (chart.getYAxis().max, 24.0);

    // Span 14 padded by 1.12: -4.12 .. 12.12, about six intervals of 2.71 round up to steps of 5.
    chart.setAutoRange (false, {});
    EXPECT_NEAR (chart.getYAxis().min, -5.0, 1e-9);
    EXPECT_NEAR (chart.getYAxis().max, 15.0, 1e-9);

    chart.autoRangeEnabled = false;
    chart.setYAxis (decibels);
    chart.setCurves ({ line ({ 100.0 }, { 80.0 }) });
    EXPECT_EQ (chart.getYAxis().min, -12.0);
    EXPECT_EQ (chart.getYAxis().max, 12.0);
}

TEST_F (ChartTest, GapsSplitACurveIntoSubPaths)
{
    chart.setSize (600, 300);
    const auto subPaths = [this] (const Curve& curve)
    {
        int count = 0;
        const auto path = chart.curvePath (curve);
        juce::Path::Iterator it (path);
        while (it.next())
            count += it.elementType == juce::Path::Iterator::startNewSubPath ? 1 : 0;
        return count;
    };
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ (subPaths (line ({ 100, 200, 300, 400, 500 }, { 0, 1, 2, 3, 4 })), 1);
    EXPECT_EQ (subPaths (line ({ 100, 200, 300, 400, 500 }, { 0, 1, NAN, 3, 4 })), 2);
    EXPECT_EQ (subPaths (line ({ 100, 200, 300, 400, 500 }, { 0, 1, inf, 3, 4 })), 2);
    EXPECT_EQ (subPaths (line ({ 100, 200, 30000, 400, 500 }, { 0, 1, 2, 3, 4 })), 2); // x out of range
    EXPECT_EQ (subPaths (line ({ 100, 200, 300 }, { NAN, NAN, NAN })), 0);

    // A point far off the range sits 4 pixels beyond the plot, outside the clip.
    const auto bounds = chart.curvePath (line ({ 100, 1000 }, { 0, 500 })).getBounds();
    EXPECT_FLOAT_EQ (bounds.getY(), 10.0f - 4.0f);
}

TEST_F (ChartTest, RenderShowsGridOfThePlotArea)
{
    chart.setSize (600, 300);
    auto image = trelka::test::paintToImage (chart);

    // Column at about 778 Hz, between the vertical lines: five horizontal lines (-10 .. 10 dB)
    // and the zero line at 10 + 266 / 2 = 143, at full coverage in white at 20 %.
    EXPECT_EQ (runs (image, false, 300, 10, 276).size(), 5u);
    EXPECT_EQ (image.getPixelAt (300, 143).getAlpha(), 51);
    EXPECT_LT (image.getPixelAt (300, 60).getAlpha(), 1);

    // Row between the horizontal lines: ten vertical lines, the decades brighter.
    const auto vertical = runs (image, true, 60, 16, 553);
    ASSERT_EQ (vertical.size(), 10u);
    for (size_t i = 0; i < vertical.size(); ++i)
    {
        const bool decade = i == 2 || i == 5 || i == 8;
        EXPECT_EQ (vertical[i] > 18, decade) << "line " << i << " alpha " << vertical[i];
    }

    // A curve along 0 dB runs from the plot's left to its right edge and not beyond the clip.
    chart.autoRangeEnabled = false;
    Curve flat = line ({ 20.0, 20000.0 }, { 0.0, 0.0 });
    flat.glow = false;
    chart.setCurves ({ flat });
    image = trelka::test::paintToImage (chart);
    // The 1.8-pixel stroke centred on y = 143 covers rows 142 and 143 by 0.9 each.
    for (int x : { 100, 550 })
        for (int y : { 142, 143 })
            EXPECT_GE (image.getPixelAt (x, y).getAlpha(), 215) << x << ", " << y;
    EXPECT_EQ (image.getPixelAt (13, 143).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (555, 143).getAlpha(), 0);
}

TEST_F (ChartTest, MessageOnlyWithoutCurvesOrSpectrogram)
{
    chart.setSize (600, 300);
    chart.setXAxis ({ 1, 0.0, 1.0, "", 1 });
    chart.autoRangeEnabled = false;
    const auto plain = trelka::test::paintToImage (chart);
    chart.setMessage ("Load a plug-in into slot A");
    const auto withMessage = trelka::test::paintToImage (chart);
    // Row 141 crosses the text, but no horizontal grid line.
    EXPECT_GT (runs (withMessage, true, 141, 200, 400).size(), runs (plain, true, 141, 200, 400).size());

    chart.setSpectrogram ({ levels ({ { -150.0f, -150.0f } }), 24.0, -150.0f, 0.0f, "dBFS" });
    const auto withSpectrogram = trelka::test::paintToImage (chart);
    chart.setMessage ({});
    EXPECT_TRUE (samePixels (withSpectrogram, trelka::test::paintToImage (chart)));
    chart.setCurves ({ line ({ 0.5 }, { 0.0 }) });
    chart.setMessage ("Nothing to show");
    chart.clearSpectrogram();
    EXPECT_TRUE (samePixels (plain, trelka::test::paintToImage (chart))); // one point draws no line
}

TEST_F (ChartTest, SpectrogramImageReducesBinsByTheirMaximum)
{
    // Three frames of 2049 bins: floor, halfway and top, with two peaks in frame 0.
    std::vector<std::vector<float>> frames { std::vector<float> (2049, -150.0f), std::vector<float> (2049, -75.0f),
                                             std::vector<float> (2049, 0.0f) };
    frames[0][2048] = 0.0f;   // the one five-bin row at the top
    frames[0][2043] = -75.0f; // the row below it takes bins 2040 .. 2043
    frames[0][0] = 30.0f;     // above the top
    const auto image = Chart::renderSpectrogram (frames, -150.0f, 0.0f);

    ASSERT_EQ (image.getWidth(), 3);
    ASSERT_EQ (image.getHeight(), 512);
    // Grey = round(v^1.6 × 255): v = 0.5 gives 84.
    const struct
    {
        int x, y;
        juce::uint8 grey;
    } pixels[] = {
        { 0, 0, 255 }, { 0, 1, 84 }, { 0, 2, 0 }, { 0, 300, 0 }, { 0, 511, 255 },
        { 1, 0, 84 }, { 1, 511, 84 }, { 2, 100, 255 },
    };
    for (const auto& p : pixels)
    {
        const auto colour = image.getPixelAt (p.x, p.y);
        EXPECT_EQ (colour.getARGB(), juce::Colour (p.grey, p.grey, p.grey).getARGB()) << p.x << ", " << p.y;
    }

    EXPECT_EQ (Chart::renderSpectrogram ({ std::vector<float> (300, 0.0f) }, -150.0f, 0.0f).getHeight(), 300);
    // A frame shorter than the first is black where it has no bins.
    const auto ragged = Chart::renderSpectrogram ({ std::vector<float> (4, 0.0f), { 0.0f } }, -150.0f, 0.0f);
    EXPECT_EQ (ragged.getPixelAt (1, 3).getARGB(), 0xffffffffu);
    EXPECT_EQ (ragged.getPixelAt (1, 0).getARGB(), 0xff000000u);
    EXPECT_EQ (ragged.getPixelAt (0, 0).getARGB(), 0xffffffffu);
    EXPECT_FALSE (Chart::renderSpectrogram ({}, -150.0f, 0.0f).isValid());
    EXPECT_FALSE (Chart::renderSpectrogram ({ {} }, -150.0f, 0.0f).isValid());
}

TEST_F (ChartTest, SpectrogramRendersAgainOnlyForNewLevelsFloorOrTop)
{
    const auto matrix = levels ({ { -100.0f, -50.0f }, { -20.0f, 0.0f } });
    chart.setSpectrogram ({ matrix, 1.0, -150.0f, 0.0f, "dBFS" });
    const auto first = chart.getSpectrogramImage();
    ASSERT_TRUE (first.isValid());

    chart.setSpectrogram ({ matrix, 2.0, -150.0f, 0.0f, "dB" });
    EXPECT_EQ (chart.getSpectrogramImage(), first);

    chart.setSpectrogram ({ matrix, 2.0, -120.0f, 0.0f, "dB" });
    const auto newFloor = chart.getSpectrogramImage();
    EXPECT_NE (newFloor, first);
    chart.setSpectrogram ({ matrix, 2.0, -120.0f, -10.0f, "dB" });
    EXPECT_NE (chart.getSpectrogramImage(), newFloor);
    const auto newTop = chart.getSpectrogramImage();
    chart.setSpectrogram ({ levels (*matrix), 2.0, -120.0f, -10.0f, "dB" });
    EXPECT_NE (chart.getSpectrogramImage(), newTop);

    chart.setSpectrogram ({ levels ({}), 1.0, -150.0f, 0.0f, "dBFS" });
    EXPECT_FALSE (chart.getSpectrogramImage().isValid());

    chart.setSpectrogram ({ matrix, 1.0, -150.0f, 0.0f, "dBFS" });
    chart.clearSpectrogram();
    EXPECT_FALSE (chart.getSpectrogramImage().isValid());
}

TEST_F (ChartTest, HoverReadsOutEveryCurve)
{
    // 1 kHz lies halfway along 100 .. 10000 Hz: x = 16 + 536 / 2.
    chart.setSize (600, 300);
    chart.setXAxis ({ 0, 100.0, 10000.0, "Hz", 0 });
    chart.autoRangeEnabled = false;
    chart.setYAxis (decibels);
    chart.setCurves ({ line ({ 100.0, 10000.0 }, { 0.4, 0.4 }, "A  plug-in one"),
                       line ({ 100.0, 10000.0 }, { -1.2, -1.2 }, "B  plug-in two"),
                       line ({ 100.0, 10000.0 }, { 3.0, 3.0 }),
                       line ({ 100.0, 500.0, 2000.0, 10000.0 }, { 1.0, NAN, NAN, 1.0 }, "Gap") });

    // 0.4 dB lies at y = 10 + 11.6 / 24 × 266 = 138.6; B at 156.3.
    chart.mouseMove (trelka::test::mouseEvent (chart, { 284.0f, 140.0f }));
    EXPECT_EQ (chart.readoutText(), "1 kHz   A +0.4 dB   B -1.2 dB   +3.0 dB   Gap n/a"); // in its gap
    EXPECT_EQ (chart.getHoverIndex(), 0);

    chart.mouseMove (trelka::test::mouseEvent (chart, { 284.0f, 157.0f }));
    EXPECT_EQ (chart.getHoverIndex(), 1);
    chart.mouseMove (trelka::test::mouseEvent (chart, { 284.0f, 250.0f }));
    EXPECT_EQ (chart.getHoverIndex(), -1);
    EXPECT_TRUE (chart.readoutText().startsWith ("1 kHz"));

    chart.mouseMove (trelka::test::mouseEvent (chart, { 10.0f, 140.0f }));
    EXPECT_EQ (chart.readoutText(), "");
    chart.mouseMove (trelka::test::mouseEvent (chart, { 284.0f, 140.0f }));
    chart.mouseExit (trelka::test::mouseEvent (chart, { 700.0f, 140.0f }));
    EXPECT_EQ (chart.readoutText(), "");
    EXPECT_EQ (chart.getHoverIndex(), -1);
}

TEST_F (ChartTest, ReadoutBoxEndsAtThePlotsRightEdge)
{
    chart.setSize (600, 300);
    chart.setCurves ({ line ({ 20.0, 20000.0 }, { 1.0, 1.0 }, "A") });
    chart.mouseMove (trelka::test::mouseEvent (chart, { 545.0f, 200.0f }));
    const auto image = trelka::test::paintToImage (chart);

    // The box (0xe6050607) spans y 14 .. 35 and ends at x 552.
    const auto inBox = image.getPixelAt (548, 24);
    EXPECT_GE (inBox.getAlpha(), 0xe0);
    EXPECT_LT (inBox.getBrightness(), 0.2f);
    EXPECT_LT (image.getPixelAt (554, 24).getAlpha(), 0x20);
}

// Where a curve has no value (it draws no line there), the pointer's read-out says so.
TEST_F (ChartTest, AGapIsNeitherDrawnNorReadAsAValue)
{
    chart.setSize (600, 300);
    chart.setXAxis ({ 0, 20.0, 24000.0, "Hz", 0 });
    chart.autoRangeEnabled = false;
    chart.setYAxis ({ 1, -200.0, 0.0, "dBFS", 0 });
    // The tones and their products measured; nothing between 2 and 9.5 kHz.
    const auto ccif = line ({ 1000.0, 2000.0, 9500.0, 19000.0, 20000.0 }, { -120.0, NAN, NAN, -6.0, -6.0 }, "A  Reverb");
    chart.setCurves ({ ccif });

    struct Case
    {
        double hz;
        const char* readout;
    };
    const Case cases[] = {
        { 1000.0, "1 kHz   A -120.0 dBFS" },
        { 2700.0, "2.70 kHz   A n/a" },
        { 5000.0, "5 kHz   A n/a" },
        { 9400.0, "9.40 kHz   A n/a" },
        { 19500.0, "19.5 kHz   A -6.0 dBFS" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (Chart::curveReadout (c.hz, chart.getCurves(), chart.getXAxis(), chart.getYAxis()), c.readout) << c.hz;
}

// The pointer's read-out stays clear of the legend: beside the pointer, else below the legend.
TEST (ChartReadout, TheBoxNeverCoversTheLegend)
{
    const juce::Rectangle<float> plot { 16.0f, 10.0f, 536.0f, 266.0f };
    const juce::Rectangle<float> legend { 26.0f, 16.0f, 180.0f, 33.0f }; // two lines at the top left
    struct Case
    {
        const char* what;
        float pointerX, width;
        juce::Rectangle<float> box;
    };
    const Case cases[] = {
        { "right of the legend: at the top", 300.0f, 120.0f, { 310.0f, 14.0f, 120.0f, 21.0f } },
        { "over the legend: below it", 40.0f, 200.0f, { 50.0f, 55.0f, 200.0f, 21.0f } },
        { "near the right edge: left of it", 540.0f, 120.0f, { 432.0f, 14.0f, 120.0f, 21.0f } },
        { "wider than the room right of the legend", 190.0f, 400.0f, { 152.0f, 55.0f, 400.0f, 21.0f } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto box = Chart::placeReadout (plot, legend, c.pointerX, c.width);
        EXPECT_EQ (box, c.box);
        EXPECT_FALSE (box.intersects (legend));
    }
    EXPECT_EQ (Chart::placeReadout (plot, {}, 40.0f, 200.0f), (juce::Rectangle<float> { 50.0f, 14.0f, 200.0f, 21.0f }));
}

// A curve through the legend passes under it: the legend stands on the panel's near-black. Where
// a place is free of curves the legend goes there (see placeLegend); here a second, unnamed
// curve runs along the bottom row, -10.556 dB at y 260, so that none is.
TEST_F (ChartTest, NoCurveCoversTheLegend)
{
    chart.setSize (600, 300);
    chart.autoRangeEnabled = false;
    chart.setYAxis (decibels);
    // The first legend line spans y 18 .. 34.5 from x 24; 10.782 dB lies at y 23.5.
    chart.setCurves ({ line ({ 20.0, 20000.0 }, { 10.782, 10.782 }, "A  Gain"),
                       line ({ 20.0, 20000.0 }, { -10.556, -10.556 }) });
    const auto image = trelka::test::paintToImage (chart);

    const auto underTheLegend = image.getPixelAt (23, 23); // left of the swatch, inside its backing
    EXPECT_GE (underTheLegend.getAlpha(), 0xe0);
    EXPECT_LT (underTheLegend.getBrightness(), 0.2f);
    const auto pastIt = image.getPixelAt (560 - 16 - 48, 23); // the curve, right of the legend
    EXPECT_GT (pastIt.getAlpha(), 0x80);
}

TEST_F (ChartTest, SpectrogramReadout)
{
    chart.setSize (600, 300);
    chart.setXAxis ({ 1, 0.0, 3.0, "s", 1 });
    chart.autoRangeEnabled = false;
    chart.setYAxis ({ 1, 0.0, 1000.0, "Hz", 0 });
    std::vector<std::vector<float>> frames (3, std::vector<float> (11, 0.0f));
    frames[1][5] = -47.4f;
    chart.setSpectrogram ({ levels (frames), 1000.0, -150.0f, 0.0f, "dBFS" });

    // x 284 is 1.5 s (frame 1), y 143 is 500 Hz (bin 5 of 0 .. 10).
    chart.mouseMove (trelka::test::mouseEvent (chart, { 284.0f, 143.0f }));
    EXPECT_EQ (chart.readoutText(), "1.5 s   500 Hz   -47.4 dBFS"); // a level to 0.1 dB

    chart.setSpectrogram ({ levels (frames), 250.0, -150.0f, 0.0f, "dBFS" });
    EXPECT_EQ (chart.readoutText(), "1.5 s   500 Hz"); // above the image

    chart.mouseMove (trelka::test::mouseEvent (chart, { 284.0f, 280.0f }));
    EXPECT_EQ (chart.readoutText(), ""); // below the plot

    // A frequency in kHz reads to 3 or 4 significant digits: y 150 is 24 - 140 / 266 x 24 =
    // 11.368 kHz, bin 5 of 0 .. 10 over 0 .. 24 kHz.
    chart.setYAxis ({ 1, 0.0, 24.0, "kHz", 0 });
    chart.setSpectrogram ({ levels (frames), 24.0, -150.0f, 0.0f, "dBFS" });
    chart.mouseMove (trelka::test::mouseEvent (chart, { 284.0f, 150.0f }));
    EXPECT_EQ (chart.readoutText(), "1.5 s   11.4 kHz   -47.4 dBFS");
}

// The pointer's x reads to the precision of its kind, not in the axis' general form: a level to
// 0.1 dB, a time in ms to 0.1 below 100.
TEST_F (ChartTest, ThePointersXReadsToItsPrecision)
{
    chart.setSize (600, 300);
    chart.autoRangeEnabled = false;
    chart.setYAxis ({ 1, -60.0, 12.0, "dBFS", 0 });
    struct Case
    {
        Chart::Axis xAxis;
        float pointer;
        const char* x;
    };
    const Case cases[] = {
        { { 1, -60.0, 0.0, "dBFS", 0 }, 284.0f, "-30.0 dBFS" },   // 16 + 268 of 536 pixels
        { { 1, -60.0, 0.0, "dBFS", 0 }, 300.0f, "-28.2 dBFS" },   // not -28.209
        { { 1, 0.0, 50.0, "ms", 0 }, 300.0f, "26.5 ms" },        // not 26.4925
        { { 1, 0.0, 5000.0, "ms", 0 }, 300.0f, "2649 ms" },
    };
    for (const auto& c : cases)
    {
        chart.setXAxis (c.xAxis);
        chart.setCurves ({ line ({ c.xAxis.min, c.xAxis.max }, { -6.0, -6.0 }, "A  Gain") });
        chart.mouseMove (trelka::test::mouseEvent (chart, { c.pointer, 100.0f }));
        EXPECT_EQ (chart.readoutText(), juce::String (c.x) + "   A -6.0 dBFS") << c.x;
    }
}
} // namespace
