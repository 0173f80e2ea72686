#include "editor/DistortionChart.h"

#include "editor/CurveConventions.h"
#include "editor/ResponseCurve.h"
#include "engine/FloatNoise.h"
#include "engine/Levels.h"
#include "platform/FrequencyText.h"
#include "ui/Chart.h"
#include "ui/NumberText.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace trelka::plugin
{
namespace
{
void planSpectrum (const ChartInput& input, CurvePlan& plan)
{
    plan.xAxis = ui::Chart::Axis { 0, 20.0, chartRate (input) / 2.0, "Hz", 0 };

    // The floor follows A's own noise floor in 20 dB steps; B and held spectra do not move it.
    double lowest = -120.0;
    for (const auto& source : gatherCurveSources (input, MeasurementKind::sineSpectrum))
    {
        const auto& sine = source.result->sine;
        auto curve = pointCurve (curveLabel (input.held, source), sine.displayHz, dropBelow (sine.displayDb, -220.0));
        curve.width = 1.2f;
        curve.glow = false;
        curve.setStyle (source.style);
        if (source.style == ui::Curve::aStyle)
            lowest = lowestPoint (curve, lowest);
        plan.curves.push_back (std::move (curve));
    }

    const auto bottom = std::max (-220.0, 20.0 * std::floor ((lowest - 10.0) / 20.0));
    plan.yAxis = ui::Chart::Axis { 1, bottom, 10.0, "dBFS", 0 };
    plan.range = CurvePlan::Range::fixed;
}

// What the chart says when A's THD lies wholly below what a curve draws.
juce::String thdUnderTheCurves (const ChartInput& input, bool againstLevel)
{
    const auto* a = input.resultA.get();
    if (! input.slotALoaded || ! isUsable (a)
        || a->settings.kind != (againstLevel ? MeasurementKind::thdAgainstLevel : MeasurementKind::thdAgainstFrequency))
        return {};
    return trelka::floatNoiseText ("THD", { a->thd.thdDb }, "dB", againstLevel ? "level" : "frequency");
}

// What A's readings on the stepped sines hold that is not the plug-in's: the harmonics (and THD)
// left out where folded lines reach them, those under the analysis' floor (the pointer gives
// each floor) and where no harmonic lies under Nyquist: "H2, H4 and THD left out where folded
// lines reach them  -  H2 under the floor where it has gaps  -  no harmonic under Nyquist from
// 12.6 kHz, so no THD", the same readings named once ("H2 and THD left out where folded lines
// reach them or the floor holds them"); empty when there is nothing to say.
juce::String unreadThdNote (const trelka::ThdSweep& sweep, bool againstLevel)
{
    const auto any = [] (const auto& values, auto test) { return std::any_of (values.begin(), values.end(), test); };
    const auto aliased = trelka::aliasedReadings (sweep.foldedDbc, any (sweep.thdAliased, [] (bool b) { return b; }));
    const auto underFloor = trelka::aliasedReadings (sweep.floorDbc, any (sweep.thdFloorDb, [] (double db) { return std::isfinite (db); }));
    const auto them = [] (const juce::String& readings) { return readings.contains (" ") ? "them" : "it"; };
    juce::StringArray parts;
    if (aliased.isNotEmpty() && aliased == underFloor)
        parts.add (aliased + " left out where folded lines reach " + them (aliased) + " or the floor holds " + them (aliased));
    else
    {
        if (aliased.isNotEmpty())
            parts.add (aliased + " left out where folded lines reach " + them (aliased));
        if (underFloor.isNotEmpty())
            parts.add (trelka::underFloorNote (underFloor));
    }
    if (const auto from = trelka::firstWithoutHarmonic (sweep); std::isfinite (from))
        parts.add (againstLevel ? juce::String ("no harmonic under Nyquist, so no THD")
                                : "no harmonic under Nyquist from " + trelka::frequencyText (from, true) + ", so no THD");
    return parts.joinIntoString ("  -  ");
}

// What the pointer says at a point of the sweep where a curve has no reading: why.
std::function<juce::String (double)> thdGapText (const trelka::ThdSweep& sweep, int row)
{
    return [sweep, row] (double x)
    {
        const auto at = std::find (sweep.x.begin(), sweep.x.end(), x);
        if (at == sweep.x.end())
            return juce::String();
        const auto i = static_cast<size_t> (at - sweep.x.begin());
        const auto value = [i] (const std::vector<double>& values) { return i < values.size() ? values[i] : std::numeric_limits<double>::quiet_NaN(); };
        const auto under = [] (double db) { return "under " + ui::decimalText (db, 1) + " dB"; };
        if (row < 0)
        {
            if (i < sweep.thdNoHarmonic.size() && sweep.thdNoHarmonic[i])
                return juce::String ("no harmonic under Nyquist");
            if (i < sweep.thdAliased.size() && sweep.thdAliased[i])
                return juce::String ("aliased");
            if (const auto floor = value (sweep.thdFloorDb); std::isfinite (floor))
                return under (floor);
            return trelka::isFloatNoise (value (sweep.thdDb)) ? juce::String ("float noise") : juce::String();
        }
        const auto r = static_cast<size_t> (row);
        if (r < sweep.foldedDbc.size() && std::isfinite (value (sweep.foldedDbc[r])))
            return juce::String ("aliased");
        if (r < sweep.floorDbc.size())
            if (const auto floor = value (sweep.floorDbc[r]); std::isfinite (floor))
                return under (floor) + "c";
        return r < sweep.harmonicDbc.size() && trelka::isFloatNoise (value (sweep.harmonicDbc[r])) ? juce::String ("float noise")
                                                                                                 : juce::String();
    };
}

void planThd (const ChartInput& input, CurvePlan& plan, bool againstLevel)
{
    plan.xAxis = againstLevel ? ui::Chart::Axis { 1, -60.0, 0.0, "dBFS", 0 } : ui::Chart::Axis { 0, 20.0, 20000.0, "Hz", 0 };
    plan.legendAtBottom = true;

    const auto kind = againstLevel ? MeasurementKind::thdAgainstLevel : MeasurementKind::thdAgainstFrequency;
    for (const auto& source : gatherCurveSources (input, kind))
    {
        const auto& result = *source.result;
        const auto& sweep = result.thd;
        const auto name = source.style == ui::Curve::aStyle ? "THD  " + result.pluginName
                                                            : curveLabel (input.held, source) + " THD";
        // Each point is a sine of its own: the pointer reads the sines, never between them.
        auto thd = pointCurve (name, sweep.x, cleanLevels (sweep.thdDb));
        thd.pointsOnly = true;
        thd.gapText = thdGapText (sweep, -1);
        thd.width = 2.0f;
        thd.setStyle (source.style);
        appendCurve (plan.curves, std::move (thd));

        if (source.style != ui::Curve::aStyle)
            continue;
        for (size_t k = 0; k < sweep.harmonicDbc.size(); ++k)
        {
            auto harmonic = pointCurve ("H" + juce::String (static_cast<int> (k) + 2), sweep.x, cleanLevels (sweep.harmonicDbc[k]));
            harmonic.pointsOnly = true;
            harmonic.gapText = thdGapText (sweep, static_cast<int> (k));
            harmonic.alpha = std::max (0.34f, 0.8f - 0.12f * static_cast<float> (k));
            harmonic.width = 1.2f;
            harmonic.glow = false;
            appendCurve (plan.curves, std::move (harmonic));
        }
    }

    // Said under B's or held curves too, which would hide the chart's message.
    plan.note = thdUnderTheCurves (input, againstLevel);
    plan.viewMessage = plan.note;
    juce::StringArray notes { plan.note };
    if (const auto* a = input.resultA.get(); input.slotALoaded && isUsable (a) && a->settings.kind == kind)
        notes.add (unreadThdNote (a->thd, againstLevel));
    // B's THD curve is in the legend: where it draws nothing at all, the note says why.
    if (const auto* b = input.resultB.get(); input.slotBLoaded && isUsable (b) && b->settings.kind == kind)
        if (const auto said = trelka::floatNoiseText ("THD", { b->thd.thdDb }, "dB", againstLevel ? "level" : "frequency");
            said.isNotEmpty())
            notes.add ("B: " + said);
    notes.removeEmptyStrings();
    plan.note = notes.joinIntoString ("  -  ");

    // Values below the bottom are left to fall off the plot.
    const auto top = std::min (10.0, 10.0 * std::ceil ((highestPoint (plan.curves, -60.0) + 6.0) / 10.0));
    plan.yAxis = ui::Chart::Axis { 1, top - 120.0, top, "dB", 0 };
    plan.range = CurvePlan::Range::fixed;
}

// Where the sweeps' harmonic windows held products folded back from above Nyquist: a sweep smears
// them over every window, the linear response's as well, so they reach the curves from the lowest
// frequency they were found at. "folded products, up to -31 dBc, reach these curves from 9.60 kHz";
// empty when none was found.
juce::String foldedProductsNote (const std::vector<trelka::FrequencyResponse>& responses)
{
    auto lowestHz = std::numeric_limits<double>::infinity();
    auto strongest = -std::numeric_limits<double>::infinity();
    for (const auto& response : responses)
        for (size_t k = 0; k < response.foldedDbc.size(); ++k)
            for (size_t j = 0; j < std::min (response.freq.size(), response.foldedDbc[k].size()); ++j)
                if (std::isfinite (response.foldedDbc[k][j]))
                {
                    lowestHz = std::min (lowestHz, static_cast<double> (k + 2) * response.freq[j]);
                    strongest = std::max (strongest, response.foldedDbc[k][j]);
                }
    if (! std::isfinite (lowestHz))
        return {};
    const auto from = lowestHz < 1000.0 ? std::round (lowestHz) : 10.0 * std::round (lowestHz / 10.0);
    return "folded products, up to " + juce::String (std::lround (strongest)) + " dBc, reach these curves from "
           + trelka::frequencyText (from, true);
}

void planLevels (const ChartInput& input, CurvePlan& plan)
{
    plan.xAxis = ui::Chart::Axis { 0, 20.0, 20000.0, "Hz", 0 };
    plan.yAxis = ui::Chart::Axis { 1, -12.0, 12.0, "dB", 1 };
    plan.range = CurvePlan::Range::automatic;
    plan.symmetric = true;
    plan.steps = { 1, 3, 6, 12, 24, 48, 96 };

    // Only A draws: the levels are measured from the lowest up, so the loudest is the brightest,
    // on top.
    for (const auto& source : gatherCurveSources (input, MeasurementKind::responseAtLevels))
    {
        if (source.style != ui::Curve::aStyle)
            continue;
        const auto& result = *source.result;
        const auto n = std::min (result.levelResponses.size(), result.levelsDb.size());
        for (size_t i = 0; i < n; ++i)
        {
            const auto& response = result.levelResponses[i];
            auto curve = responseCurve (juce::String (std::llround (result.levelsDb[i])) + " dBFS", response,
                                        trelka::ResponseValue::magnitude);
            curve.alpha = 0.3f + 0.66f * static_cast<float> (i) / static_cast<float> (std::max<size_t> (1, n - 1));
            const bool loudest = i + 1 == n;
            curve.width = loudest ? 1.8f : 1.3f;
            curve.glow = loudest;
            plan.curves.push_back (std::move (curve));
        }
        plan.note = foldedProductsNote (result.levelResponses);
    }
}
} // namespace

CurvePlan planDistortionChart (const ChartInput& input)
{
    CurvePlan plan;
    switch (input.dview)
    {
        case 1: planThd (input, plan, true); break;
        case 2: planThd (input, plan, false); break;
        case 3: planLevels (input, plan); break;
        default: planSpectrum (input, plan); break;
    }
    return plan;
}
} // namespace trelka::plugin
