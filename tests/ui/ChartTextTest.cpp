#include "ui/Chart.h"
#include "ui/Fonts.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using trelka::ui::Chart;

TEST (ChartText, NiceTicks)
{
    const struct
    {
        double a, b;
        int n;
        std::vector<double> ticks;
    } cases[] = {
        { -12.0, 12.0, 6, { -10, -5, 0, 5, 10 } },
        { 20.0, 20000.0, 8, { 2500, 5000, 7500, 10000, 12500, 15000, 17500, 20000 } },
        { -6.0, 6.0, 6, { -6, -4, -2, 0, 2, 4, 6 } },
        { 0.0, 1.0, 4, { 0, 0.25, 0.5, 0.75, 1 } },    // raw step 0.25 is a nice step itself
        { 4.6, 5.4, 6, { 4.6, 4.8, 5.0, 5.2, 5.4 } }, // the last tick survives rounding
        { 0.0, 7.0, 1, { 0 } },                        // step 10
        { 5.0, 5.0, 6, {} },
        { 1.0, 0.0, 6, {} },
        { 0.0, 1.0, 0, {} },
        { 0.0, INFINITY, 6, {} },
        { NAN, 1.0, 6, {} },
    };
    for (const auto& c : cases)
    {
        const auto ticks = Chart::niceTicks (c.a, c.b, c.n);
        ASSERT_EQ (ticks.size(), c.ticks.size()) << c.a << " .. " << c.b;
        for (size_t i = 0; i < ticks.size(); ++i)
            EXPECT_NEAR (ticks[i], c.ticks[i], 1e-9) << c.a << " .. " << c.b << " tick " << i;
    }
}

TEST (ChartText, NiceTicksFindAnExactZero)
{
    // Adding 0.1 up from below zero does not land on zero exactly; the tick is stored as 0.
    const auto ticks = Chart::niceTicks (-0.3, 0.3, 6);
    EXPECT_NE (std::find (ticks.begin(), ticks.end(), 0.0), ticks.end());
    for (double t : ticks)
        EXPECT_TRUE (t == 0.0 || std::abs (t) > 0.05) << t;
}

TEST (ChartText, NiceTicksEndBelowTheResolutionOfTheValues)
{
    // A span of a few units at 1e20 has a step smaller than the values' spacing.
    EXPECT_LE (Chart::niceTicks (1e20, std::nextafter (1e20, 2e20), 6).size(), 2u);
}

TEST (ChartText, AxisLabel)
{
    const Chart::Axis logHz { 0, 20.0, 20000.0, "Hz", 0 };
    const Chart::Axis dB { 1, -12.0, 12.0, "dB", 1 };
    const Chart::Axis dBc { 1, -12.0, 12.0, "dBc", 0 };
    const Chart::Axis dBFS { 1, -60.0, 0.0, "dBFS", 1 };
    const Chart::Axis seconds { 1, 0.0, 1.0, "s", 2 };
    const Chart::Axis plain { 1, 0.0, 5000.0, "", 0 };
    const Chart::Axis blockSizes { 0, 24.0, 2800.0, "samples", 0 };
    const struct
    {
        double value;
        const Chart::Axis& axis;
        bool withUnit;
        const char* text;
    } cases[] = {
        { 1000.0, logHz, true, "1 kHz" },
        { 200.0, logHz, false, "200" },
        { 3.0, dB, false, "+3.0" },
        { 2.5, dB, true, "+2.5 dB" },
        { -6.0, dB, true, "-6.0 dB" },
        { 0.0, dB, false, "0.0" },
        { 3.0, dBc, true, "+3 dBc" },
        { 3.0, dBFS, true, "3.0 dBFS" },
        { 0.25, seconds, true, "0.25 s" },
        { 2500.0, plain, true, "2500" }, // 0 decimals: the general form, no blank for no unit
        { 0.5, plain, false, "0.5" },
        { 2.0e6, plain, false, "2000000" },  // a long delay's phase: whole, never "2e+06"
        { -1.5e7, plain, false, "-15000000" },
        { 358.4, blockSizes, true, "358 samples" }, // a logarithmic axis in its own unit, not "358.4 Hz"
        { 2047.5, blockSizes, false, "2048" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (Chart::axisLabel (c.value, c.axis, c.withUnit), c.text) << c.value << " " << c.axis.unit;
}

TEST (ChartText, YTickLabels)
{
    const auto labelsOf = [] (const Chart::Axis& axis)
    {
        juce::StringArray labels;
        for (const auto& tick : Chart::yTicks (axis))
            labels.add (tick.label);
        return labels.joinIntoString (" ");
    };
    // Step 2: whole numbers, "+" only on decibels.
    EXPECT_EQ (labelsOf ({ 1, -6.0, 6.0, "dB", 3 }), "-6 -4 -2 0 +2 +4 +6");
    EXPECT_EQ (labelsOf ({ 1, -6.0, 6.0, "dBFS", 3 }), "-6 -4 -2 0 2 4 6");
    // Step 0.1 needs one decimal, step 0.02 two.
    EXPECT_EQ (labelsOf ({ 1, -0.3, 0.3, "dB", 0 }).upToFirstOccurrenceOf (" ", false, false).length(), 4);
    EXPECT_TRUE (labelsOf ({ 1, -0.3, 0.3, "dB", 0 }).contains (" 0.0 +0.1"));
    EXPECT_EQ (labelsOf ({ 1, 0.0, 0.1, "", 0 }), "0.00 0.02 0.04 0.06 0.08 0.10");

    int majors = 0;
    for (const auto& tick : Chart::yTicks ({ 1, -0.3, 0.3, "dB", 1 }))
        majors += tick.major ? 1 : 0;
    EXPECT_EQ (majors, 1); // the zero line
}

TEST (ChartText, LogarithmicXTicks)
{
    const struct
    {
        Chart::Axis axis;
        const char* labels;
        const char* majors;
    } cases[] = {
        { { 0, 20.0, 20000.0, "Hz", 0 }, "20 50 100 200 500 1k 2k 5k 10k 20k", "100 1k 10k" },
        { { 0, 24.0, 2800.0, "samples", 0 }, "50 100 200 500 1000 2000", "100 1000" },
    };
    for (const auto& c : cases)
    {
        juce::StringArray labels, majors;
        for (const auto& tick : Chart::xTicks (c.axis))
        {
            labels.add (tick.label);
            if (tick.major)
                majors.add (tick.label);
        }
        EXPECT_EQ (labels.joinIntoString (" "), c.labels) << c.axis.unit;
        EXPECT_EQ (majors.joinIntoString (" "), c.majors) << c.axis.unit;
    }
}

TEST (ChartText, TheReadoutNamesEachCurve)
{
    const auto curve = [] (double y, const char* name, const char* readoutName)
    {
        trelka::ui::Curve c;
        c.x = { 24.0, 2800.0 };
        c.y = { y, y };
        c.name = name;
        c.readoutName = readoutName;
        return c;
    };
    // Two curves of one rate share the first word of their names; their read-out names differ.
    const std::vector<trelka::ui::Curve> curves { curve (1.2, "48.0 kHz  (the DAW's)", "48.0 kHz mean"),
                                                  curve (2.5, "48.0 kHz, 99 % of blocks under", "48.0 kHz 99 % under"),
                                                  curve (4.0, "A  Comp", ""), curve (5.0, "", "") };
    EXPECT_EQ (Chart::curveReadout (358.4, curves, { 0, 24.0, 2800.0, "samples", 0 }, { 1, 0.0, 10.0, "%", 1 }),
               "358 samples   48.0 kHz mean 1.2 %   48.0 kHz 99 % under 2.5 %   A 4.0 %   5.0 %");
}

TEST (ChartText, NoLabelOrReadoutReadsMinusZero)
{
    const Chart::Axis dB { 1, -12.0, 12.0, "dB", 1 };
    const Chart::Axis dBc { 1, -60.0, 0.0, "dBc", 0 };
    const Chart::Axis amplitude { 1, -1.0, 1.0, "", 2 }; // the impulse response
    const Chart::Axis plain { 1, 0.0, 5000.0, "", 0 };
    const struct
    {
        double value;
        const Chart::Axis& axis;
        const char* text;
    } cases[] = {
        { -0.04, dB, "0.0 dB" }, // rounds to zero: no minus
        { 0.04, dB, "+0.0 dB" },  // above zero: its plus, as every positive decibel value
        { -0.05001, dB, "-0.1 dB" },
        { 0.05001, dB, "+0.1 dB" },
        { -0.004, amplitude, "0.00" },
        { -0.0, amplitude, "0.00" },
        { -0.0, plain, "0" },
        { -0.0, dBc, "0 dBc" }, // the general form of no decimals
    };
    for (const auto& c : cases)
        EXPECT_EQ (Chart::axisLabel (c.value, c.axis, true), c.text) << c.value << " " << c.axis.unit;

    const auto flat = [] (double y, const char* name)
    {
        trelka::ui::Curve c;
        c.x = { -1.0, 20000.0 };
        c.y = { y, y };
        c.name = name;
        return c;
    };
    const Chart::Axis frequency { 0, 20.0, 20000.0, "Hz", 0 };
    EXPECT_EQ (Chart::curveReadout (1000.0, { flat (-0.001, "A  Gain"), flat (-0.049, "B  Gain") }, frequency, dB),
               "1 kHz   A 0.0 dB   B 0.0 dB");
    const Chart::Axis milliseconds { 1, -1.0, 4.0, "ms", 1 };
    EXPECT_EQ (Chart::curveReadout (-0.001, { flat (-0.0004, "A  Gain") }, milliseconds, amplitude), "0.0 ms   A 0.00");
}

TEST (ChartText, CurveValueAt)
{
    trelka::ui::Curve curve;
    curve.x = { 100.0, 1000.0, 10000.0, 20000.0 };
    curve.y = { 0.0, 10.0, NAN, 4.0, 99.0 }; // the extra y is ignored
    const struct
    {
        double x;
        bool logarithmic;
        double value; // NaN: nothing was measured there, the read-out says n/a
    } cases[] = {
        { 50.0, true, NAN },                 // before the first point
        { 100.0, true, 0.0 },
        { std::sqrt (1e5), true, 5.0 },      // halfway along ln x
        { 550.0, false, 5.0 },               // halfway along x
        { 1000.0, true, 10.0 },
        { 3000.0, true, NAN },               // next to the gap
        { 20000.0, true, 4.0 },              // the last point, beside the gap
        { 20000.0 * (1.0 + 1e-12), true, 4.0 }, // the pointer's rounding at the axis' end
        { 30000.0, true, NAN },              // beyond the last point
    };
    for (const auto& c : cases)
    {
        const auto value = curve.valueAt (c.x, c.logarithmic);
        if (std::isnan (c.value))
            EXPECT_TRUE (std::isnan (value)) << c.x << ": " << value;
        else
            EXPECT_NEAR (value, c.value, 1e-9) << c.x;
    }
    EXPECT_TRUE (std::isnan (trelka::ui::Curve().valueAt (1.0, false)));
}

// A figure whose x turns back (a transfer loop) reads its first pass over x, and nothing beyond
// the x it reaches; a curve of points only reads its points and nothing between them.
TEST (ChartText, CurveValueAtOfLoopsAndPoints)
{
    trelka::ui::Curve loop; // out = 2 in on the way up, in on the way down, closed
    loop.x = { 0.0, 0.5, 0.0, -0.5, 0.0 };
    loop.y = { 0.0, 1.0, 0.0, -0.5, 0.0 };
    trelka::ui::Curve blocks;
    blocks.x = { 32.0, 64.0, 128.0 };
    blocks.y = { 1.0, 2.0, 4.0 };
    blocks.pointsOnly = true;
    const struct
    {
        const trelka::ui::Curve& curve;
        double x;
        double value;
    } cases[] = {
        { loop, 0.25, 0.5 },    // the first pass, on the way up
        { loop, -0.25, -0.25 }, // the first pass through negative inputs, on the way down
        { loop, 0.6, NAN },     // beyond the loop's end
        { loop, -0.7, NAN },
        { blocks, 64.0, 2.0 },
        { blocks, 90.0, NAN },  // no block of 90 samples was measured
        { blocks, 256.0, NAN },
    };
    for (const auto& c : cases)
    {
        const auto value = c.curve.valueAt (c.x, false);
        if (std::isnan (c.value))
            EXPECT_TRUE (std::isnan (value)) << c.x << ": " << value;
        else
            EXPECT_NEAR (value, c.value, 1e-9) << c.x;
    }
}
} // namespace

// A legend's note goes on in lines of its own where it is wider than the legend lets it run,
// broken between words: nothing of it is cut.
TEST (ChartText, NoteLinesBreakBetweenWordsAndKeepEveryWord)
{
    const juce::Font font (juce::Font::getDefaultMonospacedFontName(), 10.0f, juce::Font::plain);
    const juce::String note = "still changing when read over 16.0 s in bins of 0.023 Hz, the most the bench reads: "
                              "what rings longer or is narrower reads shallower";
    const auto width = trelka::ui::textWidth (font, "still changing when read over 16.0 s in bins");
    const auto lines = Chart::noteLines (note, font, width);
    ASSERT_GT (lines.size(), 1);
    EXPECT_EQ (lines[0], "still changing when read over 16.0 s in bins");
    for (const auto& line : lines)
        EXPECT_LE (trelka::ui::textWidth (font, line), width) << line;
    EXPECT_EQ (lines.joinIntoString (" "), note);

    EXPECT_EQ (Chart::noteLines ("short", font, width), juce::StringArray { "short" });
    EXPECT_TRUE (Chart::noteLines ("", font, width).isEmpty());
    // A word wider than the width stands alone rather than being lost.
    EXPECT_EQ (Chart::noteLines ("a " + juce::String::repeatedString ("w", 200) + " b", font, width),
               (juce::StringArray { "a", juce::String::repeatedString ("w", 200), "b" }));
}
