/*
 * Turns a ChartInput into the axes, curves and picture of the aliasing and intermodulation charts.
 * One of three planners fills a fresh CurvePlan: a spectrogram taken from slot A alone, or curves
 * for each source that gatherCurveSources returns. Each planner fixes the range and decides what
 * becomes of the picture, so a spectrogram does not stay behind the curves.
 */
#include "editor/AliasingChart.h"

#include "editor/CurveConventions.h"

#include <algorithm>
#include <cmath>

namespace trelka::plugin
{
namespace
{
// planSpectrogram reads the aliasing data of result A only after this has held, since the latest
// result may be missing or of another kind.
bool isAliasingSpectrogramOfA (const ChartInput& input)
{
    return input.slotALoaded && isUsable (input.resultA.get())
        && input.resultA->settings.kind == MeasurementKind::aliasingSpectrogram;
}

void planSpectrogram (const ChartInput& input, CurvePlan& plan)
{
    const bool ofA = isAliasingSpectrogramOfA (input);
    // Without a spectrogram of A the chart still gets axes, with a time span of 1 s.
    plan.xAxis = ui::Chart::Axis { 1, 0.0, ofA ? input.resultA->aliasing.seconds : 1.0, "s", 1 };
    // Half the rate in kHz: a rate of 48000 ends the axis at 24.
    plan.yAxis = ui::Chart::Axis { 1, 0.0, chartRate (input) / 2000.0, "kHz", 0 };
    plan.range = CurvePlan::Range::fixed;

    if (ofA && ! input.resultA->aliasing.frames.empty())
    {
        // The chart reads the result's own frames: the pointer keeps the whole result alive.
        plan.picture = CurvePlan::Picture::set;
        plan.spectrogram.levels = { input.resultA, &input.resultA->aliasing.frames };
        plan.spectrogram.yMax = input.resultA->aliasing.nyquistHz / 1000.0;
    }
    else
        plan.picture = CurvePlan::Picture::clear;
}

void planWorstLines (const ChartInput& input, CurvePlan& plan)
{
    plan.picture = CurvePlan::Picture::clear;
    // The axis ends at 20 kHz or half the rate, whichever is lower: 20000 at 44100, but 16000 at
    // 32000.
    plan.xAxis = ui::Chart::Axis { 0, 900.0, std::min (chartRate (input) / 2.0, 20000.0), "Hz", 0 };

    for (const auto& source : gatherCurveSources (input, MeasurementKind::aliasingWorstLines))
    {
        const auto& aliasing = source.result->aliasing;
        const bool a = source.style == ui::Curve::aStyle;
        auto worst = pointCurve (curveLabel (input.held, source) + (a ? "  (worst line)" : ""), aliasing.lineHz,
                                 dropBelow (aliasing.lineWorstDb, -200.0));
        // One test sine per point: the pointer reads the sines, never between them.
        worst.pointsOnly = true;
        worst.width = 2.0f;
        worst.setStyle (source.style);
        appendCurve (plan.curves, std::move (worst));

        // The total over all non-harmonic lines is drawn for A alone, faint and dashed behind its
        // worst line in weight.
        if (! a)
            continue;
        auto total = pointCurve ("ALL NON-HARMONIC", aliasing.lineHz, dropBelow (aliasing.lineTotalDb, -200.0));
        total.pointsOnly = true;
        total.alpha = 0.4f;
        total.width = 1.0f;
        total.dashed = true;
        total.glow = false;
        appendCurve (plan.curves, std::move (total));
    }

    // Rounds up to a multiple of 10 dB with at least 10 dB of headroom, capped at 10: a highest
    // point of -43 gives ceil (-3.3) = -3, so top is -30 and the axis starts at -170.
    const auto top = std::min (10.0, 10.0 * std::ceil ((highestPoint (plan.curves, -80.0) + 10.0) / 10.0));
    plan.yAxis = ui::Chart::Axis { 1, top - 140.0, top, "dBc", 0 };
    plan.range = CurvePlan::Range::fixed;
}

void planImd (const ChartInput& input, CurvePlan& plan)
{
    plan.picture = CurvePlan::Picture::clear;
    plan.xAxis = ui::Chart::Axis { 0, 20.0, chartRate (input) / 2.0, "Hz", 0 };
    const bool multitone = input.iview == 3;

    // As on the DISTORTION spectrum, only A's floor moves the bottom.
    double lowest = -120.0;
    // The order matches the values of iview, and the multitone flag above relies on its kind
    // standing at index 3.
    constexpr MeasurementKind kinds[] = { MeasurementKind::imdSmpte, MeasurementKind::imdCcif, MeasurementKind::imdDfd,
                                          MeasurementKind::multitone };
    for (const auto& source : gatherCurveSources (input, kinds[std::clamp (input.iview, 0, 3)]))
    {
        const auto& result = *source.result;
        const bool a = source.style == ui::Curve::aStyle;
        auto name = curveLabel (input.held, source);
        if (multitone && a)
        {
            auto tones = pointCurve ("TONES", result.multitone.toneHz, dropBelow (result.multitone.toneDb, -220.0));
            tones.width = 1.6f;
            appendCurve (plan.curves, std::move (tones));
            // A's tones already have a curve of their own, so its spectrum is named for what
            // remains.
            name = "A  BETWEEN THE TONES";
        }
        const auto& hz = multitone ? result.multitone.displayHz : result.imd.displayHz;
        const auto& db = multitone ? result.multitone.displayDb : result.imd.displayDb;
        auto spectrum = pointCurve (name, hz, dropBelow (db, -220.0));
        spectrum.width = 1.2f;
        spectrum.glow = false;
        spectrum.setStyle (source.style);
        if (a)
            lowest = lowestPoint (spectrum, lowest);
        appendCurve (plan.curves, std::move (spectrum));
    }

    // Leaves at least 10 dB under the lowest point and rounds down to a multiple of 20, but not
    // below -220: -120 gives floor (-6.5) = -7, so -140, while -215 would give -240 and stops at
    // -220.
    plan.yAxis = ui::Chart::Axis { 1, std::max (-220.0, 20.0 * std::floor ((lowest - 10.0) / 20.0)), 10.0, "dBFS", 0 };
    plan.range = CurvePlan::Range::fixed;
}
} // namespace

CurvePlan planAliasingChart (const ChartInput& input, bool imdTab)
{
    CurvePlan plan;
    if (imdTab)
        planImd (input, plan);
    else if (input.aview == 1)
        planWorstLines (input, plan);
    else
        planSpectrogram (input, plan);
    return plan;
}
} // namespace trelka::plugin
