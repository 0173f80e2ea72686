// The PERFORMANCE tab's plan from load histories and tables made by hand.

#include "ChartFixtures.h"
#include "editor/ChartPlan.h"
#include "editor/PerformanceChart.h"

namespace
{
using namespace trelka::plugin;
using namespace trelka::test;

// The slot holds no result, so the plans here rest on what each test adds: the load history for
// pview 1, the load table for pview 0. The name matters as well: the table's curves are drawn only
// while it equals the table's pluginName.
ChartInput performance (int pview, double rate = 48000.0)
{
    auto input = twoSlots (9, nullptr);
    input.slotAName = "Comp";
    input.pview = pview;
    input.sampleRate = rate;
    return input;
}

LoadRow row (double rate, std::vector<double> mean, std::vector<double> p99)
{
    LoadRow r;
    r.sampleRate = rate;
    r.blockSizes = { 32, 64, 128, 256, 512, 1024, 2048 };
    r.meanPercent = std::move (mean);
    r.p99Percent = std::move (p99);
    // Copied from the member, because the parameter p99 has already been moved from.
    r.maxPercent = r.p99Percent;
    return r;
}

// Each history value stands for one block, so n values lie n - 1 blocks apart from first to last.
// Ten values at 512 samples and 48 kHz start at -9 x 512 / 48000 = -0.096 s, on an axis that still
// shows a full second.
TEST (PerformanceChart, TheLoadInTheDawScrollsWithTheNewestAtZero)
{
    struct Case
    {
        size_t values;
        int block;
        double from; // -max(n block / rate, 1)
    };
    // A block size of 0 is planned as 512, so the third case expects the second's axis and the
    // check of x.front() can use 512 throughout.
    const Case cases[] = { { 10, 512, -1.0 }, { 1024, 512, -10.9226666667 }, { 1024, 0, -10.9226666667 } };
    for (const auto& c : cases)
    {
        auto input = performance (1);
        input.blockSize = c.block;
        input.loadHistory.assign (c.values, 0.5f);
        const auto plan = planPerformanceChart (input);
        expectAxis (plan.xAxis, 1, c.from, 0.0, "s", 1);
        ASSERT_EQ (plan.curves.size(), 1u);
        EXPECT_EQ (plan.curves[0].name, "A  Comp  (load in the DAW)");
        EXPECT_DOUBLE_EQ (plan.curves[0].x.back(), 0.0);
        EXPECT_NEAR (plan.curves[0].x.front(), -(double) (c.values - 1) * 512.0 / 48000.0, 1e-12);
    }

    struct Peak
    {
        float load;
        double top; // ceil(1.25 max(1, peak))
    };
    // The peak sits between two lower values, so the top has to come from the largest load in the
    // history, not the newest.
    for (const auto& p : { Peak { 0.8f, 2.0 }, Peak { 40.0f, 50.0 } })
    {
        auto input = performance (1);
        input.loadHistory = { 0.1f, p.load, 0.2f };
        expectAxis (planPerformanceChart (input).yAxis, 1, 0.0, p.top, "%", 1);
    }

    auto input = performance (1);
    EXPECT_TRUE (planPerformanceChart (input).curves.empty());
    expectAxis (planPerformanceChart (input).xAxis, 1, -1.0, 0.0, "s", 1);
}

TEST (PerformanceChart, BlockSizesDrawTheDawsRateBrightWithItsNinetyNinthPercentile)
{
    auto table = std::make_shared<Inspection>();
    table->mode = 1;
    table->pluginName = "Comp";
    table->load = { row (44100.0, { 1, 1, 1, 1, 1, 1, 1 }, { 2, 2, 2, 2, 2, 2, 2 }),
                    row (48000.0, { 2, 2, 2, 2, 2, 2, 2 }, { 3, 3, 3, 3, 3, 3, 30 }),
                    row (96000.0, { 4, 4, 4, 4, 4, 4, 4 }, { 5, 5, 5, 5, 5, 5, 5 }) };

    auto input = performance (0);
    input.load = table;
    auto plan = planChart (input);
    EXPECT_EQ (namesOf (plan.curves),
               (std::vector<juce::String> { "44.1 kHz", "48.0 kHz  (the DAW's)", "48.0 kHz, 99 % of blocks under", "96.0 kHz" }));
    EXPECT_FLOAT_EQ (plan.curves[0].alpha, 0.6f);
    EXPECT_FLOAT_EQ (plan.curves[1].alpha, 0.96f);
    EXPECT_FLOAT_EQ (plan.curves[3].alpha, 0.4f); // 44.1 and 96 kHz in greys of their own
    EXPECT_TRUE (plan.curves[1].glow);
    EXPECT_TRUE (plan.curves[2].dashed);
    expectAxis (plan.xAxis, 0, 24.0, 2800.0, "samples", 0);
    expectAxis (plan.yAxis, 1, 0.0, 38.0, "%", 1); // ceil(1.25 x 30) = 38: only drawn values count
    EXPECT_EQ (plan.message, "Press RUN to measure the plug-in");

    // The pointer reads the block sizes measured, nearest along the axis, in samples, and tells
    // the rate's mean from its 99 % curve.
    using trelka::ui::Chart;
    // On a ratio scale 358.4 is nearer to 256 (1.4 times) than to 512 (1.43 times), so the
    // read-out snaps to 256.
    EXPECT_EQ (
        Chart::curveReadout (Chart::readoutX (358.4, plan.curves, *plan.xAxis), plan.curves, *plan.xAxis, *plan.yAxis),
        "256 samples   44.1 kHz mean 1.0 %   48.0 kHz mean 2.0 %   48.0 kHz 99 % under 3.0 %   96.0 kHz mean 4.0 %");

    // No row has this rate, so no 99 % curve is drawn, and the 30 % that set the axis before no
    // longer counts.
    input.sampleRate = 88200.0;
    plan = planPerformanceChart (input);
    EXPECT_EQ (namesOf (plan.curves), (std::vector<juce::String> { "44.1 kHz", "48.0 kHz", "96.0 kHz" }));
    // No row is the DAW's: each stands back in its own grey.
    ASSERT_EQ (plan.curves.size(), 3u);
    // The greys go in row order to the rows that are not the DAW's: 96 kHz had the second, 0.4,
    // while 48 kHz was bright, and now takes the third.
    EXPECT_FLOAT_EQ (plan.curves[0].alpha, 0.6f);
    EXPECT_FLOAT_EQ (plan.curves[1].alpha, 0.4f);
    EXPECT_FLOAT_EQ (plan.curves[2].alpha, 0.26f);
    expectAxis (plan.yAxis, 1, 0.0, 5.0, "%", 1); // ceil(1.25 x 4)

    // A row whose loads are fewer than its block sizes draws the points it has.
    auto ragged = std::make_shared<Inspection> (*table);
    // Only the 99 % column is cut, yet curve 1, the mean, is expected to shrink to two points too:
    // the shortest column limits the whole row.
    ragged->load[1].p99Percent.resize (2);
    input.load = ragged;
    input.sampleRate = 48000.0;
    plan = planPerformanceChart (input);
    EXPECT_EQ (plan.curves[1].x.size(), 2u);

    // The table was measured on "Comp", so under another name its loads are not shown and the y
    // axis falls back to ceil(1.25 x 1) = 2.
    input.slotAName = "Another";
    plan = planPerformanceChart (input);
    EXPECT_TRUE (plan.curves.empty());
    expectAxis (plan.yAxis, 1, 0.0, 2.0, "%", 1);
}
} // namespace
