/*
 * Plans the chart of a measured response: axes, range, notes and curves, for one of four views.
 * The view picks the axes first, then held curves are added, then either the A - B curve or the
 * curves of A and B. The difference is taken bin by bin where both results have bins, otherwise on
 * A's coarser grid, and in the magnitude view the median level offset is taken out of it. The
 * phase range is checked last, because it depends on the curves already in the plan.
 */
#include "editor/LinearChart.h"

#include "editor/CurveConventions.h"
#include "editor/ReadoutText.h"
#include "editor/ResponseCurve.h"
#include "engine/FoldedResponseNote.h"
#include "ui/Chart.h"

#include <algorithm>
#include <cmath>

namespace trelka::plugin
{
namespace
{
constexpr int magnitudeView = 0;
constexpr int phaseView = 1;
constexpr int delayView = 2;
constexpr int impulseView = 3;

const ui::Chart::Axis frequencyAxis { 0, 20.0, 20000.0, "Hz", 0 };

// Views other than phase and delay fall back to magnitude, the impulse view included, so callers
// branch off the impulse before asking.
trelka::ResponseValue responseValue (int view)
{
    if (view == phaseView)
        return trelka::ResponseValue::phase;
    if (view == delayView)
        return trelka::ResponseValue::groupDelay;
    return trelka::ResponseValue::magnitude;
}

bool carriesResponse (const Twin::Result* result)
{
    // The order matters: the response is read through the pointer only after isUsable has accepted
    // it.
    return isUsable (result) && ! result->response.magnitudeDb.empty();
}

// The impulse view's time range: 0 to 1 ms, widened to the impulses A and B hold.
std::pair<double, double> impulseRange (const ChartInput& input)
{
    // Starting from 0 and 1 means the range can only grow: an impulse from -2 to 40 ms gives -2 to
    // 40, one from 0 to 0.5 ms leaves 0 to 1. The first and last times stand for the extremes, so
    // the times have to ascend.
    double lo = 0.0, hi = 1.0;
    for (const auto* result : { input.resultA.get(), input.resultB.get() })
        if (carriesResponse (result) && ! result->response.impulseMs.empty())
        {
            lo = std::min (lo, result->response.impulseMs.front());
            hi = std::max (hi, result->response.impulseMs.back());
        }
    return { lo, hi };
}

// A - B at A's bins, B read between its own, B's level aligned on A's in the magnitude view: a
// resonance of either is drawn and read as sharp as in its own curve. Without the bins of both
// (responses not measured), the difference at A's grid's points.
ui::Curve differenceCurve (const Twin::Result& a, const Twin::Result& b, int view)
{
    const auto which = responseValue (view);
    const auto offset = view == magnitudeView ? medianOffset (a, b) : 0.0;
    // Phases are wrapped after the subtraction: 170 against -170 degrees differs by 340, which
    // reads -20. The offset is zero outside the magnitude view, and delays are subtracted as they
    // are.
    const auto difference = [&] (double va, double vb)
    {
        const auto d = va - vb;
        return view == magnitudeView ? d - offset : (view == phaseView ? wrapDegrees (d) : d);
    };

    ui::Curve curve;
    const auto& binsA = a.response.bins;
    const auto& binsB = b.response.bins;
    if (binsA != nullptr && binsB != nullptr)
    {
        // A new object is filled because A's bins belong to a const result that must keep its own
        // values. Only the series asked for is set.
        auto bins = std::make_shared<trelka::ResponseBins>();
        bins->firstHz = binsA->firstHz;
        bins->binHz = binsA->binHz;
        auto& values = bins->values (which);
        values = binsA->values (which);
        // Bin i lies at firstHz + i * binHz, and B is asked for its value at that frequency, so
        // the two results may have different bin spacings. Each value is A's own until it is
        // overwritten here.
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = difference (values[i], binsB->valueAt (which, bins->firstHz + static_cast<double> (i) * bins->binHz));
        curve = binsCurve ({}, std::move (bins), which);
    }
    else
    {
        const auto& va = trelka::gridValues (a.response, which);
        const auto& vb = trelka::gridValues (b.response, which);
        // Cut to the shortest of the three, so that no vector is read past its end.
        const auto n = std::min ({ a.response.freq.size(), va.size(), vb.size() });
        curve.x.assign (a.response.freq.begin(), a.response.freq.begin() + static_cast<std::ptrdiff_t> (n));
        curve.y.resize (n);
        for (size_t i = 0; i < n; ++i)
            curve.y[i] = difference (va[i], vb[i]);
    }
    curve.name = "A-B";
    // The offset is how far B has to be raised to meet A: A at -3 dB and B at -5 dB give an offset
    // of 2, so the name says +2.00 and the curve lies at 0.
    if (view == magnitudeView)
    {
        // A negative number carries its own minus; an offset that rounds to zero reads +0.00.
        const auto number = decimalText (offset, 2);
        curve.name << "  (B " << (number.startsWithChar ('-') ? "" : "+") << number << " dB)";
    }
    return curve;
}
} // namespace

void addResponseCurve (std::vector<ui::Curve>& curves, const Twin::Result& result, int view, const juce::String& name,
                       int style)
{
    if (! carriesResponse (&result))
        return;
    ui::Curve curve;
    if (view == impulseView)
    {
        curve.name = name;
        curve.x = result.response.impulseMs;
        curve.y = result.response.impulse;
        curve.width = 1.3f;
        curve.glow = false;
    }
    else
    {
        curve = responseCurve (name, result.response, responseValue (view));
    }
    // The style comes after the branches, because the assignment from responseCurve replaces the
    // whole curve.
    curve.setStyle (style);
    curves.push_back (std::move (curve));
}

// A median, unlike a mean, is hardly moved by a narrow resonance or notch. Values are paired by
// index under A's frequencies, so both results need the same grid; B's own frequencies are not
// looked at.
double medianOffset (const Twin::Result& a, const Twin::Result& b)
{
    const auto& freq = a.response.freq;
    const auto& ma = a.response.magnitudeDb;
    const auto& mb = b.response.magnitudeDb;
    std::vector<double> differences;
    for (size_t i = 0; i < std::min ({ freq.size(), ma.size(), mb.size() }); ++i)
        if (freq[i] >= 100.0 && freq[i] <= 10000.0 && std::isfinite (ma[i]) && std::isfinite (mb[i]))
            differences.push_back (ma[i] - mb[i]);
    // Must come before the median: with no differences, the middle would be the end iterator and
    // could not be read.
    if (differences.empty())
        return 0.0;
    const auto middle = differences.begin() + static_cast<std::ptrdiff_t> (differences.size() / 2);
    // A partial sort is enough to put the right value at the middle: 10, 1, 3, 2 has its middle at
    // index 2 and gives 3.
    std::nth_element (differences.begin(), middle, differences.end());
    return *middle;
}

double wrapDegrees (double x)
{
    // std::fmod keeps the sign of its first argument, hence the correction below: -190 becomes
    // -10, then 350, then 170. Exactly 180 becomes 0 and returns -180.
    auto w = std::fmod (x + 180.0, 360.0);
    if (w < 0.0)
        w += 360.0;
    return w - 180.0;
}

namespace
{
// A delay's phase runs far beyond the largest symmetric range (to -360 000 degrees at 1 kHz for a
// delay of a second): the range is then fitted to the curves, so that its fall is drawn rather
// than lying wholly off the chart.
void fitPhaseBeyondTheSteps (CurvePlan& plan, int view)
{
    if (view != phaseView || plan.steps.empty())
        return;
    auto lowest = 0.0;
    for (const auto& curve : plan.curves)
        lowest = lowestPoint (curve, lowest);
    // The range must hold the farthest point on either side of zero. The largest step is 2880, so
    // the limit is 2534.4 degrees: a phase falling to -3600 gives up the symmetric range, one
    // falling to -2000 keeps it.
    const auto largest = std::max (highestPoint (plan.curves, 0.0), -lowest);
    if (largest > 0.88 * plan.steps.back())
        plan.symmetric = false;
}
} // namespace

CurvePlan planLinearChart (const ChartInput& input)
{
    CurvePlan plan;
    // The clamped number is used from here on: -1 shows the magnitude and 7 the impulse, which is
    // why the default case below can only be the impulse view.
    const auto view = juce::jlimit (magnitudeView, impulseView, input.view);
    switch (view)
    {
        case magnitudeView:
            plan.xAxis = frequencyAxis;
            plan.yAxis = ui::Chart::Axis { 1, -12.0, 12.0, "dB", 1 };
            plan.range = CurvePlan::Range::automatic;
            plan.symmetric = true;
            plan.steps = { 1, 3, 6, 12, 24, 48, 96 };
            break;
        case phaseView:
            plan.xAxis = frequencyAxis;
            plan.yAxis = ui::Chart::Axis { 1, -180.0, 180.0, "deg", 0 };
            plan.range = CurvePlan::Range::automatic;
            plan.symmetric = true;
            plan.steps = { 45, 90, 180, 360, 720, 1440, 2880 };
            break;
        case delayView:
            plan.xAxis = frequencyAxis;
            plan.yAxis = ui::Chart::Axis { 1, -1.0, 1.0, "ms", 2 };
            plan.range = CurvePlan::Range::automatic;
            break;
        default:
        {
            const auto [lo, hi] = impulseRange (input);
            plan.xAxis = ui::Chart::Axis { 1, lo, hi, "ms", 1 };
            plan.yAxis = ui::Chart::Axis { 1, -1.0, 1.0, "FS", 2 }; // of full scale
            plan.range = CurvePlan::Range::fixed;
            break;
        }
    }

    // A response read over the longest window the bench measures may still miss what rings longer.
    juce::StringArray notes;
    // Only A and B give notes, held curves do not. The slot letter in front tells the two apart
    // when both have one.
    for (const auto& [slot, result] : { std::pair { "A ", input.resultA.get() }, std::pair { "B ", input.resultB.get() } })
    {
        if (carriesResponse (result) && result->response.stillChanging)
            notes.add (slot + trelka::stillChangingNote (result->response));
        if (carriesResponse (result) && view != impulseView)
            if (const auto folded = trelka::foldedResponseNote (result->response); folded.isNotEmpty())
                notes.add (slot + folded);
    }
    plan.note = notes.joinIntoString ("  -  ");

    // Gathered once and walked twice, so that held curves come before those of A and B in the
    // plan.
    const auto sources = gatherCurveSources (input, anyKind);
    for (const auto& source : sources)
        if (source.style == ui::Curve::heldStyle)
            addResponseCurve (plan.curves, *source.result, view, curveLabel (input.held, source), source.style);

    const auto* a = input.resultA.get();
    const auto* b = input.resultB.get();
    // The A-B curve takes the place of A's and B's own, while held curves stay. Grids of different
    // lengths fall through to the separate curves, as index i would not mean the same frequency in
    // both.
    if (input.difference && view != impulseView && carriesResponse (a) && carriesResponse (b)
        && a->response.freq.size() == b->response.freq.size())
    {
        plan.curves.push_back (differenceCurve (*a, *b, view));
        return plan;
    }

    for (const auto& source : sources)
        if (source.style != ui::Curve::heldStyle)
            addResponseCurve (plan.curves, *source.result, view, curveLabel (input.held, source), source.style);
    fitPhaseBeyondTheSteps (plan, view);
    return plan;
}
} // namespace trelka::plugin
