// What the pointer reads on the charts as their builders plan them: a value only where one was
// measured, and each value with the precision of its kind.

#include "ChartFixtures.h"
#include "editor/ChartPlan.h"

#include "ui/Chart.h"

namespace
{
using namespace trelka::plugin;
using namespace trelka::test;
using trelka::ui::Chart;

// The read-out with the pointer at x (in the x axis' unit), as the chart shows it.
juce::String pointerReads (const CurvePlan& plan, double x)
{
    return Chart::curveReadout (Chart::readoutX (x, plan.curves, *plan.xAxis), plan.curves, *plan.xAxis, *plan.yAxis);
}

// Levels from -60 dBFS up to 0 in steps of 6, as a quick job plays them.
std::vector<double> quickLevels()
{
    std::vector<double> levels;
    for (auto level = -60.0; level <= 0.001; level += 6.0)
        levels.push_back (level);
    return levels;
}

ChartInput attackOfAAndB()
{
    // A's step response lasts 50 s (a slow release), B's ends at 4 s. B is listed first, as the
    // chart lists held curves, then B, then A on top.
    auto a = makeResult ("Comp", 7);
    a->attackRelease.envelopeMs = { 0.0, 25000.0, 50000.0 };
    a->attackRelease.envelopeDb = { 0.0, -6.0, -3.0 };
    auto b = makeResult ("Ref", 7);
    b->attackRelease.envelopeMs = { 0.0, 2000.0, 4000.0 };
    b->attackRelease.envelopeDb = { 0.0, 0.0, 0.0 };
    auto input = twoSlots (3, a, b);
    input.yview = 1;
    return input;
}

ChartInput transferOfA()
{
    // One period at -6 dBFS, reaching 0.5 of full scale either way.
    auto a = makeResult ("Comp", 8);
    a->scope.levelsDb = { -6.0 };
    a->scope.inputs = { { 0.0, 0.5, 0.0, -0.5 } };
    a->scope.outputs = { { 0.0, 0.4, 0.0, -0.4 } };
    auto input = twoSlots (3, a);
    input.yview = 3;
    return input;
}

ChartInput blockSizesOfA()
{
    auto table = std::make_shared<Inspection>();
    table->mode = 1;
    table->pluginName = "Comp";
    LoadRow row;
    row.sampleRate = 48000.0;
    row.blockSizes = { 32, 64, 128, 256, 512, 1024, 2048 };
    row.meanPercent = { 8, 4, 2.5, 2, 1.5, 1.2, 1.1 };
    row.p99Percent = { 9, 5, 3.5, 3, 2.5, 2.2, 2.1 };
    row.maxPercent = row.p99Percent;
    table->load = { row };
    auto input = twoSlots (9, nullptr);
    input.slotAName = "Comp";
    input.load = table;
    return input;
}

ChartInput thdAgainstLevelOfA()
{
    auto a = makeResult ("Comp", 3);
    a->thd.x = quickLevels();
    for (const auto level : a->thd.x)
        a->thd.thdDb.push_back (-80.0 + level / 2.0); // -83 dB at -6 dBFS
    auto input = twoSlots (2, a);
    input.dview = 1;
    return input;
}

ChartInput staticCurveOfA()
{
    auto a = makeResult ("Comp", 6);
    a->staticCurve.inputDb = quickLevels();
    for (const auto level : a->staticCurve.inputDb)
        a->staticCurve.outputDb.push_back (level > -20.0 ? -20.0 + (level + 20.0) / 4.0 : level); // 4:1 above -20
    auto input = twoSlots (3, a);
    input.yview = 0;
    return input;
}

TEST (PointerReadout, ReadsOnlyWhatWasMeasuredToThePrecisionOfItsKind)
{
    struct Case
    {
        const char* what;
        ChartInput input;
        double x;
        const char* readout;
    };
    const Case cases[] = {
        { "ATTACK past B's end", attackOfAAndB(), 50000.0, "50000 ms   B n/a   A -3.0 dB" },
        { "ATTACK where both were measured", attackOfAAndB(), 2000.0, "2000 ms   B 0.0 dB   A -0.5 dB" },
        { "TRANSFER beyond the loop's end", transferOfA(), 0.9, "0.9 IN   -6 n/a" },
        { "TRANSFER inside it", transferOfA(), 0.3, "0.3 IN   -6 0.2 OUT" },
        // No block of 182 samples was measured: the nearest block size measured, along the axis.
        { "PERFORMANCE between block sizes", blockSizesOfA(), 182.0, "256 samples   48.0 kHz mean 2.0 %   48.0 kHz 99 % under 3.0 %" },
        { "PERFORMANCE below the smallest", blockSizesOfA(), 24.0, "32 samples   48.0 kHz mean 8.0 %   48.0 kHz 99 % under 9.0 %" },
        // The level nearest the pointer that a sine was played at, not "-6.07394 dBFS".
        { "VS LEVEL between levels", thdAgainstLevelOfA(), -6.07394, "-6.0 dBFS   THD -83.0 dB" },
        { "STATIC between levels", staticCurveOfA(), -18.3803, "-18.0 dBFS   1:1 -18.0 dBFS   A -19.5 dBFS" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (pointerReads (planChart (c.input), c.x), c.readout) << c.what;
}
} // namespace
