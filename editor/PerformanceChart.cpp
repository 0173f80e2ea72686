/*
 * Plans the curves and axes of the performance tab from the chart's input, without drawing
 * anything. One view lays the recent load history out over time, the other draws a measured table
 * against block size, and pview picks between them. Both fix their ranges here and derive the top
 * of the load axis from the largest value met, so the plan is complete when it is returned.
 */
#include "editor/PerformanceChart.h"

#include "engine/SampleRates.h"
#include "editor/CurveConventions.h"
#include "editor/ReadoutText.h"

#include <algorithm>
#include <cmath>

namespace trelka::plugin
{
namespace
{
void planInTheDaw (const ChartInput& input, CurvePlan& plan)
{
    const auto& history = input.loadHistory;
    const auto n = history.size();
    // Each history entry stands for one block, so this is the time between points: 480 samples at
    // 48000 Hz give 0.01 s.
    const auto dt = trelka::blockSizeOrDefault (input.blockSize) / processorRate (input);
    // The axis spans at least 1 s, so an empty or very short history still has a usable width.
    plan.xAxis = ui::Chart::Axis { 1, -std::max (static_cast<double> (n) * dt, 1.0), 0.0, "s", 1 };

    double largest = 1.0;
    if (n > 0)
    {
        ui::Curve load;
        load.name = "A  " + input.slotAName + "  (load in the DAW)";
        for (size_t i = 0; i < n; ++i)
        {
            // The last entry lands on 0 s and older ones go left: three entries 0.01 s apart sit
            // at -0.02, -0.01 and 0.
            load.x.push_back (-static_cast<double> (n - 1 - i) * dt);
            load.y.push_back (history[i]);
            // A NaN or infinite load stays in the curve but must not set the scale.
            if (std::isfinite (history[i]))
                largest = std::max (largest, static_cast<double> (history[i]));
        }
        load.width = 1.2f;
        load.glow = false;
        plan.curves.push_back (std::move (load));
    }
    // A quarter of headroom, rounded up to a whole percent: a peak of 37 gives 46.25 and so 47.
    // The starting value of 1 keeps the top at 2 or more.
    plan.yAxis = ui::Chart::Axis { 1, 0.0, std::ceil (1.25 * largest), "%", 1 };
    plan.range = CurvePlan::Range::fixed;
}

void planBlockSizes (const ChartInput& input, CurvePlan& plan)
{
    plan.xAxis = ui::Chart::Axis { 0, 24.0, 2800.0, "samples", 0 };
    plan.range = CurvePlan::Range::fixed;

    // A table made for another plug-in than the one now in slot A is not drawn.
    const auto& table = input.load;
    if (table == nullptr || table->pluginName != input.slotAName)
    {
        plan.yAxis = ui::Chart::Axis { 1, 0.0, 2.0, "%", 1 };
        return;
    }

    const auto rate = processorRate (input);
    double largest = 1.0;
    // The rates the DAW does not run at stand back, each in a grey of its own.
    constexpr float otherRowAlphas[] = { 0.6f, 0.4f, 0.26f };
    size_t others = 0;
    for (const auto& row : table->load)
    {
        // The three lists may differ in length, so only as many sizes are taken as have both a
        // mean and a 99 % value.
        const auto n = std::min ({ row.blockSizes.size(), row.meanPercent.size(), row.p99Percent.size() });
        const std::vector<double> sizes (row.blockSizes.begin(), row.blockSizes.begin() + static_cast<std::ptrdiff_t> (n));
        // Rates are floating point, so a difference under 1 Hz counts as the same rate.
        const bool current = std::abs (row.sampleRate - rate) < 1.0;
        const auto kHz = decimalText (row.sampleRate / 1000.0, 1) + " kHz";

        // The read-out tells a rate's two curves apart by what each one is.
        // Only these block sizes were measured: the pointer reads them and nothing between.
        auto mean = pointCurve (kHz + (current ? "  (the DAW's)" : ""), sizes, row.meanPercent);
        mean.readoutName = kHz + " mean";
        mean.pointsOnly = true;
        if (! current)
        {
            // The counter moves on only for these rows: the first three take 0.6, 0.4 and 0.26,
            // and further ones stay at 0.26.
            mean.alpha = otherRowAlphas[std::min (others++, std::size (otherRowAlphas) - 1)];
            mean.glow = false;
        }
        // The peak has to be read before the curve is moved into the plan.
        largest = highestPoint ({ mean }, largest);
        plan.curves.push_back (std::move (mean));

        if (current)
        {
            auto p99 = pointCurve (kHz + ", 99 % of blocks under", sizes, row.p99Percent);
            p99.readoutName = kHz + " 99 % under";
            p99.pointsOnly = true;
            p99.alpha = 0.7f;
            p99.dashed = true;
            p99.glow = false;
            largest = highestPoint ({ p99 }, largest);
            plan.curves.push_back (std::move (p99));
        }
    }
    plan.yAxis = ui::Chart::Axis { 1, 0.0, std::ceil (1.25 * largest), "%", 1 };
}
} // namespace

CurvePlan planPerformanceChart (const ChartInput& input)
{
    CurvePlan plan;
    if (input.pview == 1)
        planInTheDaw (input, plan);
    else
        planBlockSizes (input, plan);
    return plan;
}
} // namespace trelka::plugin
