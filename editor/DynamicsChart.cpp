/*
 * Plans the charts of the level and time measurements: planDynamicsChart picks one planner by tab
 * and view number, and that planner fills a fresh CurvePlan. Each planner gathers the usable
 * results of its kind, sets the axes and the range mode, and adds curves in the order gathered, so
 * A's come last. Where an axis depends on the results, its end is taken over the drawn sources or
 * from one reference source. Nothing is kept between calls.
 */
#include "editor/DynamicsChart.h"

#include "editor/CurveConventions.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace trelka::plugin
{
namespace
{
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Stands for the largest value only when the values ascend, as the callers expect of their time
// axes.
double lastOr (const std::vector<double>& values, double otherwise)
{
    return values.empty() ? otherwise : values.back();
}

void planStatic (const ChartInput& input, CurvePlan& plan)
{
    plan.xAxis = ui::Chart::Axis { 1, -60.0, 0.0, "dBFS", 0 };
    plan.yAxis = ui::Chart::Axis { 1, -60.0, 12.0, "dBFS", 0 };
    plan.range = CurvePlan::Range::fixed;
    plan.legendAtBottom = true;

    // Pushed before any source and without appendCurve, so this line lies under the measured
    // curves and is present even when there are none.
    auto unity = pointCurve ("1:1", { -60.0, 0.0 }, { -60.0, 0.0 });
    unity.alpha = 0.25f;
    unity.width = 1.0f;
    unity.dashed = true;
    unity.glow = false;
    plan.curves.push_back (std::move (unity));

    for (const auto& source : gatherCurveSources (input, MeasurementKind::staticCurve))
    {
        const auto& curve = source.result->staticCurve;
        // A sine stepped level by level: the pointer reads the levels played.
        auto line = pointCurve (curveLabel (input.held, source), curve.inputDb, curve.outputDb);
        line.pointsOnly = true;
        line.setStyle (source.style);
        appendCurve (plan.curves, std::move (line));
    }
}

void planAttack (const ChartInput& input, CurvePlan& plan)
{
    const auto sources = gatherCurveSources (input, MeasurementKind::attackRelease);
    // The axis spans the longest envelope and at least 1 ms: envelopes of 400 and 650 ms end it at
    // 650. An empty envelope hands back `last` and changes nothing.
    double last = 1.0;
    for (const auto& source : sources)
        last = std::max (last, lastOr (source.result->attackRelease.envelopeMs, last));

    plan.xAxis = ui::Chart::Axis { 1, 0.0, last, "ms", 0 };
    plan.yAxis = ui::Chart::Axis { 1, -12.0, 12.0, "dB", 1 };
    plan.range = CurvePlan::Range::automatic;

    for (const auto& source : sources)
    {
        const auto& step = source.result->attackRelease;
        auto curve = pointCurve (curveLabel (input.held, source) + "  (gain, -40 > -10 > -40 dBFS)", step.envelopeMs,
                                 step.envelopeDb);
        curve.glow = false;
        curve.setStyle (source.style);
        appendCurve (plan.curves, std::move (curve));
    }
}

// Whether two scopes played the same input in their windows: the same sine at the same level,
// over as many samples.
bool sameInput (const trelka::Scope& a, const trelka::Scope& b)
{
    // The frequencies and levels are compared exactly, with no tolerance. Comparing the vectors
    // checks their lengths as well as each sample.
    return a.freqHz == b.freqHz && a.scopeLevelDb == b.scopeLevelDb && a.scopeIn == b.scopeIn;
}

void planScope (const ChartInput& input, CurvePlan& plan)
{
    const auto sources = gatherCurveSources (input, MeasurementKind::scope);
    // The input trace is A's (or, without A, the first drawn): it fixes the time span, and every
    // output is drawn against it only when that is its own input too.
    const trelka::Scope* shownInput = nullptr;
    // A is gathered last, so it replaces whichever source was taken first: held, B and A end on A,
    // while held and B end on the held one. The pointer looks into a result that `input` keeps
    // alive.
    for (const auto& source : sources)
        if (shownInput == nullptr || source.style == ui::Curve::aStyle)
            shownInput = &source.result->scope;

    plan.xAxis = ui::Chart::Axis { 1, 0.0, shownInput != nullptr ? lastOr (shownInput->scopeMs, 1.0) : 1.0, "ms", 1 };
    plan.yAxis = ui::Chart::Axis { 1, -1.0, 1.0, "FS", 2 }; // of full scale
    plan.range = CurvePlan::Range::automatic;
    plan.symmetric = true;
    plan.steps = { 0.01, 0.03, 0.1, 0.3, 0.5, 1, 2, 4 };
    // The axes and the range are set by now, so a plan without any scope still carries them.
    if (shownInput == nullptr)
        return;

    // Rounded half away from zero: juce::String (x, 0) does not round.
    auto in = pointCurve ("IN  " + juce::String (std::llround (shownInput->scopeLevelDb)) + " dBFS", shownInput->scopeMs,
                          shownInput->scopeIn);
    in.alpha = 0.35f;
    in.width = 1.2f;
    in.dashed = true;
    in.glow = false;
    plan.curves.push_back (std::move (in));

    for (const auto& source : sources)
    {
        const auto& scope = source.result->scope;
        // A source with another input is left out without a word in the plan. The source the input
        // trace came from is compared with itself here.
        if (! sameInput (scope, *shownInput))
            continue;
        auto out = pointCurve (curveLabel (input.held, source), scope.scopeMs, scope.scopeOut);
        out.setStyle (source.style);
        appendCurve (plan.curves, std::move (out));
    }
}

void planTransfer (const ChartInput& input, CurvePlan& plan)
{
    plan.xAxis = ui::Chart::Axis { 1, -1.0, 1.0, "IN", 1 };
    plan.yAxis = ui::Chart::Axis { 1, -1.0, 1.0, "OUT", 1 };
    plan.range = CurvePlan::Range::automatic;
    plan.symmetric = true;
    plan.steps = { 0.1, 0.3, 0.5, 1, 2, 4 };

    for (const auto& source : gatherCurveSources (input, MeasurementKind::scope))
    {
        // The figures are named by level alone, so another plug-in's loops would carry the same
        // names as A's.
        if (source.style != ui::Curve::aStyle)
            continue;
        const auto& scope = source.result->scope;
        // The shortest of the three lists sets the count, so one index fits them all.
        const auto n = std::min ({ scope.levelsDb.size(), scope.inputs.size(), scope.outputs.size() });
        for (size_t i = 0; i < n; ++i)
        {
            auto figure = pointCurve (juce::String (std::llround (scope.levelsDb[i])) + " dBFS", scope.inputs[i],
                                      scope.outputs[i]);
            // One whole period: the loop closes where it began.
            if (! figure.x.empty())
            {
                // pointCurve has cut x and y to one length, so testing x for emptiness covers
                // y.front() too.
                figure.x.push_back (figure.x.front());
                figure.y.push_back (figure.y.front());
            }
            // Later figures are more opaque: three of them get 0.35, 0.65 and 0.95. The lower
            // bound of 1 avoids dividing by zero when there is a single figure, which gets 0.35.
            figure.alpha = 0.35f + 0.6f * static_cast<float> (i) / static_cast<float> (std::max<size_t> (1, n - 1));
            figure.glow = i + 1 == n;
            plan.curves.push_back (std::move (figure));
        }
    }
}

void planDecay (const ChartInput& input, CurvePlan& plan)
{
    const auto sources = gatherCurveSources (input, MeasurementKind::decay);
    // The axis never ends before 50 ms, however short the decays are; a longer one extends it for
    // all sources.
    double last = 50.0;
    for (const auto& source : sources)
        last = std::max (last, lastOr (source.result->decay.timeMs, last));

    plan.xAxis = ui::Chart::Axis { 1, 0.0, last, "ms", 0 };
    plan.yAxis = ui::Chart::Axis { 1, -100.0, 5.0, "dB", 0 };
    plan.range = CurvePlan::Range::fixed;
    plan.legendAtBottom = true;

    for (const auto& source : sources)
    {
        const auto& decay = source.result->decay;
        if (source.style == ui::Curve::aStyle)
        {
            // Only A gets this trace, and it goes in ahead of A's decay curve so that the decay is
            // drawn over it.
            auto energy = pointCurve ("ENERGY", decay.timeMs, smoothedEnergy (decay.envelopeDb));
            energy.alpha = 0.3f;
            energy.width = 1.0f;
            energy.glow = false;
            appendCurve (plan.curves, std::move (energy));
        }
        auto curve = pointCurve (curveLabel (input.held, source) + "  (decay)", decay.timeMs, cleanLevels (decay.edcDb));
        curve.setStyle (source.style);
        appendCurve (plan.curves, std::move (curve));
    }
}

void planNoise (const ChartInput& input, CurvePlan& plan)
{
    // Ends at Nyquist or 20 kHz, whichever is lower: a rate of 32000 ends at 16000, one of 48000
    // at 20000.
    plan.xAxis = ui::Chart::Axis { 0, 20.0, std::min (chartRate (input) / 2.0, 20000.0), "Hz", 0 };
    plan.legendAtBottom = true;

    // These bounds can only widen as the sources are read, so the axis has a least span even when
    // nothing is drawn.
    double lo = -160.0, hi = -100.0;
    const auto sources = gatherCurveSources (input, MeasurementKind::noise);
    for (const auto& source : sources)
    {
        const auto& noise = source.result->noise;
        auto curve = pointCurve (curveLabel (input.held, source), noise.spectrumHz, dropBelow (noise.spectrumDb, -280.0));
        // Both extremes have to be read before the curve is moved into the plan.
        lo = lowestPoint (curve, lo);
        hi = highestPoint ({ curve }, hi);
        curve.width = 1.3f;
        curve.glow = false;
        curve.setStyle (source.style);
        appendCurve (plan.curves, std::move (curve));
    }

    // Leaves at least 10 dB of room on each side and rounds outwards to multiples of 20. The
    // starting bounds of -160 and -100 become -180 and -80.
    plan.yAxis = ui::Chart::Axis { 1, 20.0 * std::floor ((lo - 10.0) / 20.0), 20.0 * std::ceil ((hi + 10.0) / 20.0), "dBFS", 0 };
    plan.range = CurvePlan::Range::fixed;
    // Reached when there were results but appendCurve turned every one down, each being nothing
    // but gaps after the cut at -280. Without any source the message stays unset.
    if (! sources.empty() && plan.curves.empty())
        plan.viewMessage = "Digital silence: nothing comes out";
}
} // namespace

// Averages energies, not decibels, over up to ten neighbouring points, and gives the result
// relative to the loudest point. For -20 and -30 the energies are 1 and 0.1, their mean is 0.55,
// and both points become about -2.6 dB.
std::vector<double> smoothedEnergy (const std::vector<double>& envelopeDb)
{
    // Stays at minus infinity only when no value is finite, and then the sum below never uses it.
    double loudest = -std::numeric_limits<double>::infinity();
    for (const auto e : envelopeDb)
        if (std::isfinite (e))
            loudest = std::max (loudest, e);

    const auto n = envelopeDb.size();
    std::vector<double> smoothed (n, nan);
    for (size_t i = 0; i < n; ++i)
    {
        double sum = 0.0;
        int count = 0;
        // The window runs from i - 5 to i + 4 and is cut at both ends; i = 2 reads points 0 to 6.
        // The index is unsigned, so i - 5 would wrap round for the first five points.
        for (auto j = i < 5 ? 0 : i - 5; j < std::min (i + 5, n); ++j)
            if (std::isfinite (envelopeDb[j]))
            {
                sum += std::pow (10.0, (envelopeDb[j] - loudest) / 10.0);
                ++count;
            }
        // Gaps are left out of both sum and count, so they do not pull the mean down. A window
        // without any finite value stays NaN, and a sum that underflowed to zero never reaches the
        // logarithm.
        if (count > 0 && sum > 0.0)
            smoothed[i] = 10.0 * std::log10 (sum / count);
    }
    // The levels are relative to the loudest point by now, so the floor counts down from that
    // peak.
    return cleanLevels (std::move (smoothed));
}

CurvePlan planDynamicsChart (const ChartInput& input, bool timeTab)
{
    CurvePlan plan;
    // Only tview matters on the time tab and only yview on the other. A number without a case of
    // its own falls back to the decay or the static curve.
    if (timeTab)
    {
        if (input.tview == 1)
            planNoise (input, plan);
        else
            planDecay (input, plan);
        return plan;
    }
    switch (input.yview)
    {
        case 1: planAttack (input, plan); break;
        case 2: planScope (input, plan); break;
        case 3: planTransfer (input, plan); break;
        default: planStatic (input, plan); break;
    }
    return plan;
}
} // namespace trelka::plugin
