#include "report/ChartAxes.h"
#include "report/PlotSpec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using namespace trelka::plugin;

TEST (NiceStep, FirstListStepNotBelowTheShare)
{
    struct Case
    {
        double range;
        int count;
        double step;
    };
    const Case cases[] = {
        { 50.0, 10, 5.0 },     { 0.3, 10, 0.1 },   { 25000.0, 10, 10000.0 }, // 2500 above the list: 10^4
        { 66.0, 10, 10.0 },    { 12.0, 10, 2.0 },  { 140.0, 7, 20.0 },       // the colour bar's 7 parts
        { 7000.0, 7, 1000.0 }, { 7007.0, 7, 10000.0 },
        { 2.0, 1, 2.0 },       { 2.0, 0, 2.0 },    // a count below 2 shares nothing
        { 0.01, 10, 0.1 },     { 240.0, 10, 24.0 },
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (niceStep (c.range, c.count), c.step) << c.range << " / " << c.count;
}

TEST (TickLabel, FrequenciesAsPeopleWriteThem)
{
    struct Case
    {
        double value;
        const char* text;
    };
    const Case cases[] = {
        { 20.0, "20" },        { 31.5, "31.5" },       { 997.0, "997" },       { -6.0, "-6" },
        { 1000.0, "1k" },      { 1500.0, "1.5k" },     { 12000.0, "12k" },     { 20000.0, "20k" },
        { 1250.0, "1.3k" },    // a half, away from zero (JUCE alone would give 1.2k)
        { 2.25, "2.3" },       { -2.25, "-2.3" },
        { 999.99, "1000.0" },  // below 1000: one decimal
        { 19.9999995, "20" },  { 1000.0000004, "1k" }, { 4000.0004, "4k" }, // within 1e-6 of whole
        { 0.0, "0" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (tickLabel (c.value), c.text) << c.value;
}

TEST (ChartNumberLabel, WholeNumbersPlainElseTwoOrOneDecimals)
{
    struct Case
    {
        double value;
        const char* text;
    };
    const Case cases[] = {
        { 5.0, "5" }, { -60.0, "-60" }, { 1.0e-10, "0" }, { -1.0e-10, "0" }, { 0.2, "0.20" },
        { -0.5, "-0.50" }, { 2.5, "2.5" }, { -12.3, "-12.3" }, { 0.999, "1.00" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (chartNumberLabel (c.value), c.text) << c.value;
}

TEST (LogTicks, AudioRangeHasDecadeLinesAndLabelsAtOneTwoFive)
{
    std::vector<double> labelled, decades;
    auto minor = 0;
    const auto ticks = logTicks (20.0, 20000.0);
    for (const auto& tick : ticks)
    {
        if (tick.labelled)
            labelled.push_back (tick.value);
        if (tick.decade)
            decades.push_back (tick.value);
        else
            ++minor;
    }
    EXPECT_EQ (labelled, (std::vector<double> { 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000 }));
    EXPECT_EQ (decades, (std::vector<double> { 100, 1000, 10000 }));
    EXPECT_EQ (minor, 8 + 8 + 8 + 1); // 20-90, 200-900, 2k-9k, 20k
    EXPECT_TRUE (logTicks (0.0, 100.0).empty());
}

TEST (LinearTicks, MultiplesOfTheStepWithinTheRange)
{
    EXPECT_EQ (linearTicks (-60.0, 6.0, 10.0), (std::vector<double> { -60, -50, -40, -30, -20, -10, 0 }));
    const auto tenths = linearTicks (-0.5, 0.5, 0.1);
    ASSERT_EQ (tenths.size(), 11u);
    EXPECT_EQ (tenths[5], 0.0); // zero exactly, so its line is the zero line
    EXPECT_NEAR (tenths.back(), 0.5, 1.0e-12);
    EXPECT_TRUE (linearTicks (1.0, 1.0, 0.1).empty());
    EXPECT_TRUE (linearTicks (0.0, 1.0, std::numeric_limits<double>::quiet_NaN()).empty());
}

TEST (ChartYRange, AutoYPadsClampsAndWidens)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char* what;
        std::vector<double> xs, ys;
        double pad, minSpan, floor, ceiling;
        double low, high;
    };
    const Case cases[] = {
        { "small data widened round its centre", { 100, 1000 }, { -0.5, 0.5 }, 2, 12, -1e9, 1e9, -6, 6 },
        { "floor", { 100, 1000 }, { -200, -10 }, 2, 12, -80, 1e9, -80, -8 },
        { "ceiling", { 100, 1000 }, { -20, 20 }, 6, 30, -160, 5, -26, 5 },
        { "wide data padded", { 100, 1000 }, { -40, 10 }, 3, 6, -1e9, 1e9, -43, 13 },
        { "outside the x range and non-finite points ignored", { 10, 100, 1000, 30000 }, { 99, -1, nan, -99 }, 1, 0, -1e9, 1e9, -2, 0 },
        { "no usable point keeps the given range", { 10, 100 }, { 5, nan }, 1, 6, -1e9, 1e9, -60, 6 },
    };
    for (const auto& c : cases)
    {
        PlotSpec spec;
        spec.autoY = true;
        spec.autoYPad = c.pad;
        spec.autoYMinSpan = c.minSpan;
        spec.autoYFloor = c.floor;
        spec.autoYCeiling = c.ceiling;
        spec.addSeries ("", c.xs, c.ys, juce::Colours::white);
        const auto range = chartYRange (spec);
        EXPECT_DOUBLE_EQ (range.low, c.low) << c.what;
        EXPECT_DOUBLE_EQ (range.high, c.high) << c.what;
    }

    PlotSpec fixed;
    fixed.addSeries ("", { 100.0 }, { 500.0 }, juce::Colours::white);
    EXPECT_EQ (chartYRange (fixed).low, -60.0);
    EXPECT_EQ (chartYRange (fixed).high, 6.0);
}

// No drawn point sits on the frame: each keeps a share of the span between itself and it. A
// measured point (a dot) is inside even where the floor or ceiling would cut it; a curve's deep
// notch below the floor may still leave the frame; no-level marks draw nothing and stretch
// nothing.
TEST (ChartYRange, EveryPointIsInsideTheFrame)
{
    struct Case
    {
        const char* what;
        std::vector<double> ys;
        bool markers;
        double pad, minSpan, floor, ceiling;
        double lowest, highest; // drawn at least chartEdgeShare of the span inside the frame
        double low, high;       // when set (not NaN), the range exactly
    };
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        // Group delay of a flat delay with its low end: an absolute pad of 0.1 ms is no margin.
        { "a curve far wider than its pad", { 0.0, 20.0, 20.0 }, false, 0.1, 1.0, -1e9, 1e9, 0.0, 20.0, nan, nan },
        // THD against level: H3 of a clean plug-in under the -160 dB floor, THD at the ceiling.
        { "dots under the floor", { -185.0, -150.0 }, true, 6.0, 30.0, -160.0, 5.0, -185.0, -150.0, nan, nan },
        { "dots over the ceiling", { -20.0, 4.0 }, true, 6.0, 30.0, -160.0, 3.0, -20.0, 4.0, nan, nan },
        { "a curve's notch under the floor is cut", { -200.0, -10.0 }, false, 2.0, 12.0, -80.0, 1e9, -70.0, -10.0, -80.0, nan },
        { "no-level marks are no points", { -300.0, -20.0, -10.0 }, true, 2.0, 6.0, -1e9, 1e9, -20.0, -10.0, nan, nan },
    };
    for (const auto& c : cases)
    {
        PlotSpec spec;
        spec.autoY = true;
        spec.autoYPad = c.pad;
        spec.autoYMinSpan = c.minSpan;
        spec.autoYFloor = c.floor;
        spec.autoYCeiling = c.ceiling;
        std::vector<double> xs;
        for (size_t i = 0; i < c.ys.size(); ++i)
            xs.push_back (100.0 * static_cast<double> (i + 1));
        spec.addSeries ("", xs, c.ys, juce::Colours::white, false, 2.0f, c.markers);
        const auto range = chartYRange (spec);
        const auto edge = chartEdgeShare * (range.high - range.low) * 0.999;
        EXPECT_LE (range.low, c.lowest - edge) << c.what;
        EXPECT_GE (range.high, c.highest + edge) << c.what;
        if (! std::isnan (c.low))
            EXPECT_DOUBLE_EQ (range.low, c.low) << c.what;
        if (! std::isnan (c.high))
            EXPECT_DOUBLE_EQ (range.high, c.high) << c.what;
        // Nothing but the points decides the range: no -300 stretches it.
        EXPECT_GT (range.low, -250.0) << c.what;
    }
}

// The dots at the ends of a chart's x range are drawn whole: a chart with markers has a margin
// on each side, in decades on a logarithmic axis; a chart of curves only keeps its range.
TEST (ChartXRange, DotsAtTheEndsAreInside)
{
    struct Case
    {
        const char* what;
        bool logX, markers;
        double xMin, xMax, low, high;
    };
    const auto wider = std::pow (10.0, chartEdgeShare * 3.0);
    const Case cases[] = {
        { "levels -48 to 0 dBFS with dots", false, true, -48.0, 0.0, -48.0 - 0.96, 0.96 },
        { "frequencies 20 Hz to 20 kHz with dots", true, true, 20.0, 20000.0, 20.0 / wider, 20000.0 * wider },
        { "a response curve", true, false, 20.0, 20000.0, 20.0, 20000.0 },
        { "a time curve", false, false, 0.0, 100.0, 0.0, 100.0 },
    };
    for (const auto& c : cases)
    {
        PlotSpec spec;
        spec.logX = c.logX;
        spec.xMin = c.xMin;
        spec.xMax = c.xMax;
        spec.addSeries ("", { c.xMin, c.xMax }, { 0.0, 1.0 }, juce::Colours::white, false, 2.0f, c.markers);
        const auto range = chartXRange (spec);
        EXPECT_NEAR (range.low, c.low, 1e-9 * std::abs (c.low) + 1e-12) << c.what;
        EXPECT_NEAR (range.high, c.high, 1e-9 * std::abs (c.high) + 1e-12) << c.what;
    }
}
} // namespace
