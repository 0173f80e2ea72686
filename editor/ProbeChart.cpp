/*
 * Plans the probe tab's chart from the latest outcome. planProbeChart first sorts out the cases
 * with nothing to draw (no outcome yet, sequence not found, the view's part missing or echoed) and
 * answers each with bare axes and a message. Otherwise planView hands the outcome to one planner,
 * picked by qview. The bare axes come from the same planners run on a blank outcome, so a planner
 * has to cope with empty results.
 */
#include "editor/ProbeChart.h"

#include "engine/SampleRates.h"
#include "editor/CurveConventions.h"
#include "editor/ResponseCurve.h"

#include <algorithm>
#include <cmath>

namespace trelka::plugin
{
namespace
{
const ui::Chart::Axis audioRange { 0, 20.0, 20000.0, "Hz", 0 };

void planResponse (const ProbeEngine::Outcome& outcome, const juce::String& name, CurvePlan& plan)
{
    const auto& response = outcome.result.response;
    plan.curves.push_back (responseCurve (name, response, trelka::ResponseValue::magnitude));
    plan.yAxis = ui::Chart::Axis { 1, -12.0, 12.0, "dB", 1 };
    plan.range = CurvePlan::Range::automatic;
    plan.symmetric = true;
    plan.steps = { 1, 3, 6, 12, 24, 48, 96 };
}

void planHarmonics (const ProbeEngine::Outcome& outcome, CurvePlan& plan)
{
    const auto& response = outcome.result.response;
    for (size_t k = 0; k < response.harmonicDbc.size(); ++k)
    {
        // Index 0 holds the second harmonic: k = 0 is H2, k = 1 is H3.
        const auto order = static_cast<int> (k) + 2;
        auto curve = pointCurve ("H" + juce::String (order), response.freq, cleanLevels (response.harmonicDbc[k]));
        // The limit is 18 kHz for the harmonic itself, which lies at order times the plotted
        // frequency: the curve's own limit is 9000 Hz for H2 and 6000 Hz for H3.
        curve.clipFrequency (18000.0 / order);
        // Each higher harmonic is 0.08 fainter: H2 has 0.92, H3 0.84, H9 0.36. From H10 on the
        // floor of 0.34 holds, so high orders stay visible.
        curve.alpha = std::max (0.92f - 0.08f * static_cast<float> (k), 0.34f);
        curve.width = k < 2 ? 1.6f : 1.2f;
        curve.glow = k == 0;
        appendCurve (plan.curves, std::move (curve));
    }

    auto thd = pointCurve (trelka::thdName (response) + "  " + outcome.name, response.freq, cleanLevels (response.thdDbc));
    // The same limit as H3's, 18000 / 3, so up to here neither H2 nor H3 has been cut.
    thd.clipFrequency (6000.0);
    thd.width = 2.0f;
    thd.dashed = true;
    appendCurve (plan.curves, std::move (thd));

    // Taken after the THD curve is added, so that it counts too. The top is the next multiple of
    // 10 at least 6 dB above the highest point, but never over 10: a peak of -37 gives -31,
    // rounded up to -30, and an axis from -150 to -30.
    const auto top = std::min (10.0 * std::ceil ((highestPoint (plan.curves, -60.0) + 6.0) / 10.0), 10.0);
    plan.yAxis = ui::Chart::Axis { 1, top - 120.0, top, "dBc", 0 };
    plan.range = CurvePlan::Range::fixed;
    plan.legendAtBottom = true;
}

void planSpectra (const ProbeEngine::Outcome& outcome, const juce::String& name, bool multitone, CurvePlan& plan)
{
    // Replaces the 20 kHz axis the callers set, as a spectrum runs to half the outcome's sample
    // rate.
    plan.xAxis = ui::Chart::Axis { 0, 20.0, outcome.sampleRate / 2.0, "Hz", 0 };

    double lowest = -120.0;
    const auto add = [&] (ui::Curve curve)
    {
        // The curve is read before it is moved away, and the lowest value so far is passed back in
        // so that both multitone curves count.
        lowest = lowestPoint (curve, lowest);
        appendCurve (plan.curves, std::move (curve));
    };
    const auto spectrum = [] (const juce::String& curveName, const std::vector<double>& hz, const std::vector<double>& db)
    {
        auto curve = pointCurve (curveName, hz, dropBelow (db, -220.0));
        curve.width = 1.2f;
        curve.glow = false;
        return curve;
    };

    const auto& result = outcome.result;
    if (multitone)
    {
        auto tones = pointCurve ("TONES", result.multitone.toneHz, dropBelow (result.multitone.toneDb, -220.0));
        tones.width = 1.6f;
        add (std::move (tones));
        add (spectrum (name + "  BETWEEN THE TONES", result.multitone.displayHz, result.multitone.displayDb));
    }
    else
        add (spectrum (name + "  (997 Hz)", result.sine.displayHz, result.sine.displayDb));

    // The bottom is a multiple of 20 at least 10 dB below the lowest point, but never under -220,
    // where the levels were cut off. A lowest point of -133 gives -143, rounded down to -160; the
    // starting value of -120 alone gives -140.
    plan.yAxis = ui::Chart::Axis { 1, std::max (20.0 * std::floor ((lowest - 10.0) / 20.0), -220.0), 10.0, "dBFS", 0 };
    plan.range = CurvePlan::Range::fixed;
}
} // namespace

juce::String probeSequenceFileName (double rate)
{
    return "Probe sequence " + juce::String (std::llround (trelka::sampleRateOrDefault (rate))) + " Hz.wav";
}

juce::String probeWaitingMessage (int qmode)
{
    switch (qmode)
    {
        case 1: return "Waiting for a Trelka in SEND, in this session (or press LISTEN NOW)";
        case 2: return "Standalone: an output of the interface through the hardware into an input, then PLAY AND LISTEN";
        case 3: return "EXPORT > Save the probe sequence, render it through what you measure, then ANALYSE A FILE";
        default: return "PLAY sends the sequence on this Trelka's output; a Trelka in RETURN after what you measure decodes it";
    }
}

namespace
{
// Any qview other than 1 to 3 draws the response. partMessage falls back to the sweep in the same
// way, and the two must agree, or a view would be refused for a part it does not draw.
void planView (const ProbeEngine::Outcome& outcome, int qview, CurvePlan& plan)
{
    const auto name = "PROBE  " + outcome.name;
    switch (qview)
    {
        case 1: planHarmonics (outcome, plan); break;
        case 2: planSpectra (outcome, name, false, plan); break;
        case 3: planSpectra (outcome, name, true, plan); break;
        default: planResponse (outcome, name, plan); break;
    }
}

// Why the view's part of the sequence gives no curve: it did not come back, or came with echoes
// of earlier parts; empty when it came back clean.
juce::String partMessage (const ProbeEngine::Outcome& outcome, int qview)
{
    const auto& arrivals = outcome.result.arrivals;
    // Views 0 and 1 both rest on the sweep, so they share its arrival and its message.
    const auto part = qview == 2 ? trelka::probeSinePart : qview == 3 ? trelka::probeMultitonePart : trelka::probeResponsePart;
    const auto name = qview == 2 ? "sine" : qview == 3 ? "multitone" : "sweep";
    // With no arrival recorded for this part there is nothing to report, and the view is drawn.
    if (part >= arrivals.size())
        return {};
    if (arrivals[part] == trelka::PartArrival::missing)
        return "The " + juce::String (name) + " did not come back in " + outcome.name;
    if (arrivals[part] == trelka::PartArrival::echo)
        return "Echoes of earlier parts in the " + juce::String (name) + " of " + outcome.name
             + ": what was measured rings longer than the gaps between them";
    return {};
}

// The view's own axes with nothing on them, so an empty PROBE never keeps the last tab's.
CurvePlan emptyView (const ChartInput& input, const juce::String& message)
{
    CurvePlan plan;
    plan.xAxis = audioRange;
    ProbeEngine::Outcome none;
    // planSpectra ends its axis at half this rate, so the blank outcome needs one; the processor's
    // stands in.
    none.sampleRate = processorRate (input);
    planView (none, input.qview, plan);
    // Drops whatever curves the planner made from no data, and the legend placement with them;
    // only the axes and the message are wanted.
    plan.curves.clear();
    plan.legendAtBottom = false;
    plan.viewMessage = message;
    return plan;
}
} // namespace

CurvePlan planProbeChart (const ChartInput& input)
{
    const auto& outcome = input.probe;
    // An outcome that was not found and gives no reason counts as still waiting. One with a reason
    // is a failed decode and is named below.
    if (outcome == nullptr || (! outcome->result.found && outcome->result.message.isEmpty()))
        return emptyView (input, probeWaitingMessage (input.qmode));
    if (! outcome->result.found)
        return emptyView (input, "Sequence not found in " + outcome->name + ": " + outcome->result.message);
    if (const auto message = partMessage (*outcome, input.qview); message.isNotEmpty())
        return emptyView (input, message);

    CurvePlan plan;
    // The response and harmonics planners leave this axis as it is; only planSpectra sets its own.
    plan.xAxis = audioRange;
    planView (*outcome, input.qview, plan);
    return plan;
}
} // namespace trelka::plugin
