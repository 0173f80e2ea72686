#include "editor/ProgramChart.h"

#include "engine/NullTest.h"
#include "engine/ProgramAnalysis.h"
#include "platform/CountText.h"
#include "editor/CurveConventions.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace trelka::plugin
{
namespace
{
constexpr double programFloor = -199.0;

bool qualifies (const Twin::Result* result)
{
    return isUsable (result) && result->settings.kind == MeasurementKind::program && ! result->program.freq.empty();
}

// Held results, then B and A, that rendered the program material.
std::vector<CurveSource> programSources (const ChartInput& input)
{
    std::vector<CurveSource> sources;
    for (const auto& source : gatherCurveSources (input, MeasurementKind::program))
        if (qualifies (source.result))
            sources.push_back (source);
    return sources;
}

ui::Curve levelCurve (const juce::String& name, const std::vector<double>& freq, const std::vector<double>& levels)
{
    return pointCurve (name, freq, dropBelow (levels, programFloor));
}

// A reason the engine gives in lower case, as the chart says it.
juce::String sentence (const juce::String& text)
{
    return text.substring (0, 1).toUpperCase() + text.substring (1);
}

// A render shorter than one analysis frame has loudness and peaks but no spectrum: said, rather
// than a blank chart.
juce::String tooShortToAnalyse (const trelka::ProgramAnalysis& program)
{
    if (program.framesVoiced + program.framesSibilant + program.framesOther + program.framesSilent > 0)
        return {};
    const auto samples = std::llround (program.seconds * program.sampleRate);
    return "The audio is " + countText (samples, "sample", "samples") + " long, shorter than one analysis frame of "
         + juce::String (trelka::programFrameLength (program.sampleRate)) + ": no spectrum";
}

// The loaded slots whose program-material render holds a NaN or an infinity, and so no curve:
// "A: the output holds a NaN in the left channel at sample 100000 (2.083 s)", A first.
juce::String nonFiniteNote (const ChartInput& input)
{
    juce::StringArray notes;
    for (const auto& [loaded, result, name] : { std::tuple { input.slotALoaded, input.resultA.get(), "A: " },
                                                std::tuple { input.slotBLoaded, input.resultB.get(), "B: " } })
        if (loaded && isUsable (result) && result->settings.kind == MeasurementKind::program)
            if (const auto text = trelka::programNonFiniteText (result->program); text.isNotEmpty())
                notes.add (name + text);
    return notes.joinIntoString ("; ");
}

void planSpectrogram (const ChartInput& input, CurvePlan& plan, bool aQualifies)
{
    const auto& a = input.resultA;
    plan.xAxis = ui::Chart::Axis { 1, 0.0, aQualifies ? a->program.seconds : 1.0, "s", 1 };
    plan.yAxis = ui::Chart::Axis { 1, 0.0, chartRate (input) / 2000.0, "kHz", 0 };
    plan.range = CurvePlan::Range::fixed;

    if (aQualifies && ! a->program.spectrogramOut.empty())
    {
        plan.picture = CurvePlan::Picture::set;
        plan.spectrogram.levels = { a, &a->program.spectrogramOut };
        plan.spectrogram.yMax = a->sampleRate / 2000.0;
        plan.spectrogram.floor = -140.0f;
        plan.spectrogram.top = -10.0f;
        plan.spectrogram.unit = "dB";
    }
    else
        plan.picture = CurvePlan::Picture::clear;
}

void planSpectrum (const ChartInput& input, CurvePlan& plan, bool aQualifies)
{
    // The input is the same for every source: drawn once, from A.
    if (aQualifies)
    {
        auto in = levelCurve ("INPUT", input.resultA->program.freq, input.resultA->program.ltasInDb);
        in.alpha = 0.4f;
        in.width = 1.3f;
        in.glow = false;
        plan.curves.push_back (std::move (in));
    }
    for (const auto& source : programSources (input))
    {
        auto out = levelCurve (curveLabel (input.held, source), source.result->program.freq,
                               source.result->program.ltasOutDb);
        out.setStyle (source.style);
        appendCurve (plan.curves, std::move (out));
    }
    plan.yAxis = ui::Chart::Axis { 1, -120.0, 0.0, "dB", 0 };
    plan.range = CurvePlan::Range::automatic;
}

void planDifference (const ChartInput& input, CurvePlan& plan)
{
    for (const auto& source : programSources (input))
    {
        const auto& program = source.result->program;
        const bool a = source.style == ui::Curve::aStyle;
        auto all = levelCurve (curveLabel (input.held, source) + (a ? "  (all frames)" : ""), program.freq, program.diffAll);
        all.width = 2.0f;
        all.setStyle (source.style);
        appendCurve (plan.curves, std::move (all));
        if (! a)
            continue;

        auto voiced = levelCurve ("VOWELS", program.freq, program.diffVoiced);
        voiced.alpha = 0.62f;
        voiced.width = 1.3f;
        voiced.glow = false;
        appendCurve (plan.curves, std::move (voiced));

        auto sibilant = levelCurve ("SIBILANTS", program.freq, program.diffSibilant);
        sibilant.alpha = 0.42f;
        sibilant.width = 1.1f;
        sibilant.glow = false;
        appendCurve (plan.curves, std::move (sibilant));
    }
    plan.yAxis = ui::Chart::Axis { 1, -6.0, 6.0, "dB", 1 };
    plan.range = CurvePlan::Range::automatic;
    plan.symmetric = true;
    // The range follows a curve beyond ±48 dB (a plug-in that mutes a band) by doubling, so no
    // curve is drawn off the chart.
    plan.steps = { 1, 3, 6, 12, 24, 48 };
    double largest = 0.0;
    for (const auto& curve : plan.curves)
        for (const auto y : curve.y)
            if (std::isfinite (y))
                largest = std::max (largest, std::abs (y));
    while (0.88 * plan.steps.back() < largest)
        plan.steps.push_back (2.0 * plan.steps.back());
}

void planNull (const ChartInput& input, CurvePlan& plan)
{
    plan.yAxis = ui::Chart::Axis { 1, -160.0, 0.0, "dB", 0 };
    plan.range = CurvePlan::Range::automatic;
    if (! input.slotBLoaded)
    {
        plan.viewMessage = "Load B to null it against A";
        return;
    }
    const auto& a = input.resultA;
    const auto& b = input.resultB;
    if (! input.slotALoaded || ! qualifies (a.get()))
        return;
    // A's render alone is no null: B's of the same audio is still to come.
    if (! qualifies (b.get()) || a->programId != b->programId)
    {
        plan.viewMessage = "Nulling waits for B to render the same audio";
        return;
    }

    if (a->programOutput != nullptr && b->programOutput != nullptr)
    {
        plan.nullA = a;
        plan.nullB = b;
    }

    // Never a null made from an older pair: both ids must match the current results.
    const auto& nulled = input.nulled;
    if (nulled == nullptr || ! nulled->isOf (*a, *b))
    {
        plan.viewMessage = "Nulling A against B...";
        return;
    }

    if (! nulled->test.ran)
    {
        plan.viewMessage = sentence (nulled->test.notRun);
        return;
    }
    const auto& program = nulled->program;
    if (const auto shortText = tooShortToAnalyse (program); shortText.isNotEmpty())
    {
        plan.viewMessage = shortText;
        return;
    }
    if (! nulled->test.aligned)
        plan.note = "No alignment: no lag lines B up with A, so the residual is not a null";

    auto outA = levelCurve ("A  " + a->pluginName, program.freq, program.ltasInDb);
    outA.alpha = 0.6f;
    outA.width = 1.4f;
    outA.glow = false;
    plan.curves.push_back (std::move (outA));

    auto residual = levelCurve ("A - B  RESIDUAL", program.freq, program.ltasOutDb);
    residual.width = 2.0f;
    appendCurve (plan.curves, std::move (residual));
}
} // namespace

CurvePlan planProgramChart (const ChartInput& input)
{
    if (input.slotALoaded && ! input.programLoaded)
    {
        // The view's own axes with nothing on them, so the tab never keeps the last tab's.
        auto nothing = input;
        nothing.programLoaded = true;
        nothing.resultA = nothing.resultB = nullptr;
        nothing.held = {};
        auto plan = planProgramChart (nothing);
        plan.curves.clear();
        plan.viewMessage = "Drop an audio file here, or press LOAD AUDIO";
        plan.picture = CurvePlan::Picture::clear;
        return plan;
    }

    CurvePlan plan;

    const bool aQualifies = input.slotALoaded && qualifies (input.resultA.get());
    if (input.rview == 2)
        planSpectrogram (input, plan, aQualifies);
    else
    {
        plan.picture = CurvePlan::Picture::clear;
        plan.xAxis = ui::Chart::Axis { 0, 20.0, std::min (chartRate (input) / 2.0, 20000.0), "Hz", 0 };
        switch (input.rview)
        {
            case 1: planDifference (input, plan); break;
            case 3: planNull (input, plan); break;
            default: planSpectrum (input, plan, aQualifies); break;
        }
    }

    // A render without a curve for a NaN or an infinity is named: in place of a blank chart or a
    // wait for a null that cannot come, or under the curves that are drawn.
    if (const auto note = nonFiniteNote (input); note.isNotEmpty())
    {
        if (plan.curves.empty() && plan.picture != CurvePlan::Picture::set)
            plan.viewMessage = note;
        else
            plan.note = note;
        return plan;
    }

    // The null has its own reason: its window is shorter than a frame.
    if (aQualifies && input.rview != 3 && plan.viewMessage.isEmpty())
        if (const auto shortText = tooShortToAnalyse (input.resultA->program); shortText.isNotEmpty())
        {
            plan.curves.clear();
            plan.viewMessage = shortText;
        }
    return plan;
}
} // namespace trelka::plugin
