/*
 * Plans the chart of the live analyser's snapshot in five views: spectrum, transfer, loudness,
 * gain and stereo. One planner per view sets the axes and adds curves; the two frequency views
 * share their x axis and their test for missing bands. An empty list of curves is the signal that
 * ties the steps together: the outer function reads it after the planner has run and then chooses
 * the message that explains the blank chart. A planner with nothing to show must therefore leave
 * the list empty.
 */
#include "editor/LiveChart.h"

#include "engine/Levels.h"
#include "editor/CurveConventions.h"
#include "editor/ResponseCurve.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace trelka::plugin
{
namespace
{
// Marks a point as not to be drawn while keeping its place, so x and y stay equally long.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

using Snapshot = LiveAnalyser::Snapshot;

// The analyser's five per-frequency vectors, all cut to the shortest.
size_t bandCount (const Snapshot& s)
{
    return std::min ({ s.frequencyHz.size(), s.inputDb.size(), s.outputDb.size(), s.gainDb.size(), s.coherence.size() });
}

std::vector<double> firstOf (const std::vector<double>& values, size_t n)
{
    // The length is limited again here, so asking for more values than there are gives the whole
    // vector.
    return { values.begin(), values.begin() + static_cast<std::ptrdiff_t> (std::min (n, values.size())) };
}

void planSpectrum (const ChartInput& input, const Snapshot& s, CurvePlan& plan)
{
    const auto n = bandCount (s);
    const auto hz = firstOf (s.frequencyHz, n);
    // Input and output share the frequencies cut to the common length, so both curves pair their
    // values with the same bands.
    auto in = pointCurve ("INPUT", hz, dropBelow (firstOf (s.inputDb, n), -199.0));
    in.alpha = 0.42f;
    in.width = 1.3f;
    in.glow = false;
    appendCurve (plan.curves, std::move (in));
    appendCurve (plan.curves, pointCurve ("A  " + input.slotAName, hz, dropBelow (firstOf (s.outputDb, n), -199.0)));

    plan.yAxis = ui::Chart::Axis { 1, -120.0, 0.0, "dB", 0 };
    plan.range = CurvePlan::Range::fixed;
}

void planTransfer (const ChartInput& input, const Snapshot& s, CurvePlan& plan)
{
    const auto& a = input.resultA;
    // A's slot may hold a result of another kind of measurement; only a response has a magnitude
    // to compare with the music.
    if (isUsable (a.get()) && a->settings.kind == MeasurementKind::response && ! a->response.magnitudeDb.empty())
    {
        auto sweep = responseCurve ("SWEEP (TWIN)", a->response, trelka::ResponseValue::magnitude);
        sweep.alpha = 0.72f;
        sweep.width = 1.4f;
        sweep.dashed = true;
        sweep.glow = false;
        plan.curves.push_back (std::move (sweep));
    }

    const auto n = bandCount (s);
    const auto hz = firstOf (s.frequencyHz, n);
    // The gain of all bands goes in faintly, so the bands rejected below can still be seen.
    auto all = pointCurve ({}, hz, firstOf (s.gainDb, n));
    all.alpha = 0.18f;
    all.width = 1.0f;
    all.glow = false;

    // Only where the output follows the input and the input is there at all.
    auto music = pointCurve ("ON THE MUSIC", hz, firstOf (s.gainDb, n));
    // The tests are negated on purpose: a NaN coherence or level fails the comparison and the
    // point is dropped, while a plain "less than" would let it through. A coherence of 0.79, or an
    // input at -111 dB, blanks the point.
    for (size_t i = 0; i < n; ++i)
        if (! (s.coherence[i] >= 0.8) || ! (s.inputDb[i] >= -110.0))
            music.y[i] = nan;
    music.width = 2.0f;

    appendCurve (plan.curves, std::move (all));
    appendCurve (plan.curves, std::move (music));

    plan.yAxis = ui::Chart::Axis { 1, -12.0, 12.0, "dB", 1 };
    plan.range = CurvePlan::Range::automatic;
    plan.symmetric = true;
    plan.steps = { 1, 3, 6, 12, 24, 48 };
}

void planLoudness (const Snapshot& s, CurvePlan& plan)
{
    plan.xAxis = ui::Chart::Axis { 1, -30.0, 0.0, "s", 0 };

    auto momentary = pointCurve ("MOMENTARY", s.loudnessTimes, dropBelow (s.momentaryHistory, -120.0));
    momentary.alpha = 0.45f;
    momentary.width = 1.2f;
    momentary.glow = false;
    appendCurve (plan.curves, std::move (momentary));

    auto shortTerm = pointCurve ("SHORT-TERM", s.loudnessTimes, dropBelow (s.shortTermHistory, -120.0));
    shortTerm.width = 2.0f;
    appendCurve (plan.curves, std::move (shortTerm));

    // The integrated loudness is a single number, so it becomes a flat line between two points at
    // the ends of the 30 second axis.
    if (! isNoLevel (s.integratedLufs))
    {
        auto integrated = pointCurve ("INTEGRATED", { -30.0, 0.0 }, { s.integratedLufs, s.integratedLufs });
        integrated.alpha = 0.7f;
        integrated.width = 1.2f;
        integrated.dashed = true;
        integrated.glow = false;
        plan.curves.push_back (std::move (integrated));
    }

    plan.yAxis = ui::Chart::Axis { 1, -60.0, 0.0, "LUFS", 0 };
    plan.range = CurvePlan::Range::fixed;
}

void planGain (const Snapshot& s, CurvePlan& plan)
{
    plan.xAxis = ui::Chart::Axis { 1, -10.0, 0.0, "s", 0 };
    auto gain = pointCurve ("A  GAIN (OUT - IN)", s.gainTimes, dropBelow (s.gainHistory, -100.0));
    gain.width = 1.6f;
    appendCurve (plan.curves, std::move (gain));

    plan.yAxis = ui::Chart::Axis { 1, -6.0, 6.0, "dB", 1 };
    plan.range = CurvePlan::Range::automatic;
    // The range is symmetric so that no change of gain, 0 dB, stays in the middle of the chart.
    plan.symmetric = true;
    plan.steps = { 1, 3, 6, 12, 24, 48 };
}

void planStereo (const Snapshot& s, CurvePlan& plan)
{
    // Side and mid of the output, scaled so the loudest point reaches 0.9.
    plan.xAxis = ui::Chart::Axis { 1, -1.0, 1.0, "SIDE", 1 };
    plan.yAxis = ui::Chart::Axis { 1, -1.0, 1.0, "MID", 1 };
    plan.range = CurvePlan::Range::fixed;

    const auto n = std::min (s.side.size(), s.mid.size());
    // The peak is taken over side and mid together, because one common factor keeps the figure's
    // proportions. The small start value keeps it above zero.
    double m = 1e-9;
    for (size_t i = 0; i < n; ++i)
        m = std::max ({ m, std::abs (s.side[i]), std::abs (s.mid[i]) });
    // Has to return before the guide lines are added: with them in the list the plan would no
    // longer count as empty.
    if (n == 0 || m < 1e-6)
    {
        plan.viewMessage = "Silence at the output";
        return;
    }

    const auto guide = [&plan] (const char* name, double x0, double y0, double x1, double y1)
    {
        auto line = pointCurve (name, { x0, x1 }, { y0, y1 });
        line.alpha = 0.2f;
        line.width = 1.0f;
        line.dashed = true;
        line.glow = false;
        plan.curves.push_back (std::move (line));
    };
    // A point with no side lies on MONO, one whose side equals its mid lies on L, and one whose
    // side is the opposite of its mid lies on R.
    guide ("MONO", 0.0, -1.0, 0.0, 1.0);
    guide ("L", -1.0, -1.0, 1.0, 1.0);
    guide ("R", 1.0, -1.0, -1.0, 1.0);

    ui::Curve output;
    output.name = "OUTPUT";
    for (size_t i = 0; i < n; ++i)
    {
        // With a peak of 0.5, a side of 0.5 is drawn at 0.9 and a mid of 0.25 at 0.45.
        output.x.push_back (0.9 * s.side[i] / m);
        output.y.push_back (0.9 * s.mid[i] / m);
    }
    output.alpha = 0.75f;
    output.width = 1.0f;
    output.glow = false;
    plan.curves.push_back (std::move (output));
}

CurvePlan planLiveView (const ChartInput& input)
{
    // Before any audio, the view's own axes with nothing on them, never the last tab's.
    static const Snapshot none;
    const auto& s = input.live != nullptr && input.live->seconds > 0.0 ? *input.live : none;

    CurvePlan plan;
    if (input.lview == 0 || input.lview == 1)
    {
        // The axis ends at 45 % of the sample rate or at 20 kHz, whichever is lower: 19845 Hz at
        // 44.1 kHz, 20 kHz at 48 kHz.
        plan.xAxis = ui::Chart::Axis { 0, 20.0, std::min (0.45 * s.sampleRate, 20000.0), "Hz", 0 };
        if (input.lview == 0)
            planSpectrum (input, s, plan);
        else
            planTransfer (input, s, plan);
        // Clearing matters in the transfer view, where the sweep's curve may already be in the
        // plan and would hide the message's case from planLiveChart.
        if (s.frequencyHz.empty())
        {
            plan.curves.clear();
            plan.viewMessage = "Waiting for the input...";
        }
        return plan;
    }

    switch (input.lview)
    {
        case 2: planLoudness (s, plan); break;
        case 3: planGain (s, plan); break;
        // Views 0 and 1 have returned above, so any other number outside 2 and 3 shows the stereo
        // view.
        default: planStereo (s, plan); break;
    }
    return plan;
}
} // namespace

bool liveHasNoInput (const LiveAnalyser::Snapshot* snapshot)
{
    // The negated comparison also counts a NaN duration as no input. An empty gain history counts
    // too, since none_of is true for an empty range; a single finite gain is enough to say there
    // is input.
    return snapshot == nullptr || ! (snapshot->seconds > 0.0)
        || std::none_of (snapshot->gainHistory.begin(), snapshot->gainHistory.end(),
                         [] (double gain) { return std::isfinite (gain); });
}

CurvePlan planLiveChart (const ChartInput& input)
{
    // The message is settled after the view's planner, so missing input replaces "Waiting for the
    // input..." or a silence message. With input present, a message the planner has set is kept.
    auto plan = planLiveView (input);
    // One reason in the same words on every view; a view that draws what an instrument plays
    // without input keeps its curves.
    if (plan.curves.empty() && liveHasNoInput (input.live.get()))
        plan.viewMessage = liveNoInputText;
    else if (plan.curves.empty() && plan.viewMessage.isEmpty())
        plan.viewMessage = "Silence at the output";
    return plan;
}
} // namespace trelka::plugin
