/*
 * Measures how a device's gain depends on level and on time, and puts the results into the report
 * as charts, a table and a JSON entry. writeDynamics runs it all: for device A, and for B if there
 * is one, it takes a static curve and a level step and passes them through reportedCurve and
 * reportedSteps before anything is shown. reportedSteps marks missing gains as no level and
 * missing times as negative, and the row, text and JSON helpers test for these marks. An absent
 * device B is a null pointer all the way down.
 */
#include "report/DynamicsSection.h"

#include "engine/AttackRelease.h"
#include "engine/Levels.h"
#include "report/ChartAxes.h"
#include "report/ChartColours.h"
#include "report/ReportJson.h"
#include "report/ReportValues.h"
#include "report/ReportWriter.h"

#include <algorithm>
#include <optional>

namespace trelka::plugin
{
namespace
{
// The floor itself counts as no level too. A value that is not a number fails the comparison and
// is passed on unchanged.
double envelopeLevel (double db)
{
    return db <= trelka::envelopeFloorDb ? trelka::noLevelDb : db;
}

// A step time not measured (negative, or none where no signal came out) is null.
juce::var timeToJson (double ms)
{
    return ms < 0.0 ? juce::var() : toJsonNumber (ms);
}

// A step whose gain did not settle has no times: it says so rather than "-".
juce::String stepTimeText (double ms, bool settled)
{
    return settled ? timeText (ms) : juce::String ("not settled");
}

juce::StringArray dynamicsRow (const juce::String& label, const trelka::AttackRelease& steps)
{
    // The sine's frequency stands beside the figures: a gain read at 1000 Hz is no contradiction
    // of one the screen reads at 997 Hz, where a comb or a filter may differ.
    const auto hz = plainNumber (steps.freqHz);
    // Only a row with both gains missing reads "no signal" throughout. With one missing, the other
    // is still shown, and the times are already negative from reportedSteps. Either way there are
    // eight cells, one for each column in dynamicsTable.
    if (trelka::isNoLevel (steps.lowGainDb) && trelka::isNoLevel (steps.highGainDb))
        return { label, hz, "no signal", "no signal", "no signal", "no signal", "no signal", "no signal" };
    return { label,
             hz,
             numberText (steps.lowGainDb, 2),
             numberText (steps.highGainDb, 2),
             stepTimeText (steps.attack63Ms, steps.attackSettled),
             stepTimeText (steps.attack90Ms, steps.attackSettled),
             stepTimeText (steps.release63Ms, steps.releaseSettled),
             stepTimeText (steps.release90Ms, steps.releaseSettled) };
}
} // namespace

juce::String timeText (double ms)
{
    return ms < 0.0 ? juce::String ("-") : valueText (ms, 1);
}

trelka::StaticCurve reportedCurve (trelka::StaticCurve curve)
{
    // The curve is this function's own copy; only its gains are replaced, while the input and
    // output levels stay as measured.
    curve.gainDb = gainsOfOutputsDb (curve.gainDb, curve.inputDb);
    return curve;
}

trelka::AttackRelease reportedSteps (trelka::AttackRelease steps)
{
    for (auto& db : steps.envelopeDb)
        db = envelopeLevel (db);
    for (auto* db : { &steps.lowGainDb, &steps.highGainDb, &steps.finalGainDb })
        *db = envelopeLevel (*db);
    // Must follow the loop above, which sets the mark that isNoLevel looks for. One missing gain
    // voids all four times, because a step to or from silence has no span in dB of which 63 or 90
    // percent could be reached.
    const auto silent = trelka::isNoLevel (steps.lowGainDb) || trelka::isNoLevel (steps.highGainDb);
    // -1 is a mark, not a time: timeText shows any negative value as "-" and timeToJson writes
    // null.
    for (auto* ms : { &steps.attack63Ms, &steps.attack90Ms, &steps.release63Ms, &steps.release90Ms })
        if (silent)
            *ms = -1.0;
    return steps;
}

juce::var dynamicsToJson (const trelka::StaticCurve& curve, const trelka::AttackRelease& steps)
{
    return makeJsonObject ({
        { "inDb", toJsonArray (curve.inputDb) },
        { "outDb", toJsonArray (curve.outputDb) },
        { "gainDb", toJsonArray (curve.gainDb) },
        { "attack63Ms", timeToJson (steps.attack63Ms) },
        { "attack90Ms", timeToJson (steps.attack90Ms) },
        { "release63Ms", timeToJson (steps.release63Ms) },
        { "release90Ms", timeToJson (steps.release90Ms) },
        { "gainLow", toJsonNumber (steps.lowGainDb) },
        { "gainHigh", toJsonNumber (steps.highGainDb) },
        { "freqHz", toJsonNumber (curve.freqHz) },
    });
}

std::vector<SectionChart> staticCurveCharts (double freqHz, const trelka::StaticCurve& a, const trelka::StaticCurve* b,
                                             const juce::String& subtitle)
{
    PlotSpec levels;
    levels.title = "Static curve at " + tickLabel (freqHz) + "Hz";
    levels.subtitle = subtitle;
    levels.logX = false;
    levels.xLabel = "Input (dBFS peak)";
    levels.yLabel = "Output (dBFS peak)";
    // The same input range that writeDynamics measures; change them together, or the curve is cut
    // off or leaves part of the plot empty.
    levels.xMin = -60.0;
    levels.xMax = 0.0;
    // A fixed range, so a very quiet output leaves the plot: at a gain of -10 dB, inputs below -56
    // dBFS come out under -66.
    levels.yMin = -66.0;
    levels.yMax = 12.0;
    levels.autoY = false;

    // Copied before levels has any series, so the gain chart takes over the input axis and
    // subtitle but not the unity line or the output curves.
    auto gain = levels;
    gain.title = "Gain against level at " + tickLabel (freqHz) + "Hz (static)";
    gain.yLabel = "Gain (dB)";
    gain.autoY = true;
    gain.autoYPad = 1.0;
    gain.autoYMinSpan = 4.0;
    gain.addSeries ("A", a.inputDb, a.gainDb, seriesColour (0), false, 2.4f, true);
    if (b != nullptr)
        gain.addSeries ("B", b->inputDb, b->gainDb, seriesColour (1), false, 2.0f, true);

    // Output equal to input: a curve's height above or below this line is the gain. Added first,
    // so that the devices' curves are drawn over it.
    levels.addSeries ("unity", { -60.0, 0.0 }, { -60.0, 0.0 }, juce::Colour (0x60ffffff), true, 1.0f);
    levels.addSeries ("A", a.inputDb, a.outputDb, seriesColour (0), false, 2.4f, true);
    if (b != nullptr)
        levels.addSeries ("B", b->inputDb, b->outputDb, seriesColour (1), false, 2.0f, true);

    return {
        { levels, "dynamics_static", "Input-output level (static)" },
        { gain, "dynamics_gain", "Gain against input level (static)" },
    };
}

SectionChart stepChart (double freqHz, const trelka::AttackRelease& a, const trelka::AttackRelease* b, const juce::String& subtitle)
{
    PlotSpec spec;
    spec.title = "Step response: " + tickLabel (freqHz) + "Hz from -40 to -10 dBFS and back";
    spec.subtitle = subtitle;
    spec.logX = false;
    spec.xLabel = "Time (ms)";
    spec.yLabel = "Gain (dB)";
    // Without an envelope the axis runs from 0 to 1, as equal limits would make the frame divide
    // by zero.
    spec.xMin = a.envelopeMs.empty() ? 0.0 : a.envelopeMs.front();
    spec.xMax = a.envelopeMs.empty() ? 1.0 : a.envelopeMs.back();
    spec.autoY = true;
    spec.autoYPad = 1.0;
    spec.autoYMinSpan = 4.0;
    // The step times are in seconds and the axis in milliseconds: a step at 1.5 s stands at 1500.
    spec.marks = { { a.stepUpSeconds * 1000.0, "up" }, { a.stepDownSeconds * 1000.0, "down" } };
    spec.addSeries ("A", a.envelopeMs, a.envelopeDb, seriesColour (0), false, 1.8f);
    if (b != nullptr)
    {
        // Each plays its levels until its own gain has settled: B's steps and end may come
        // elsewhere than A's, and the chart shows them too.
        if (! b->envelopeMs.empty())
            spec.xMax = std::max (spec.xMax, b->envelopeMs.back());
        // A mark of B's at the very time of A's would only print a second label over the first, so
        // it is added only where the times differ.
        if (b->stepUpSeconds != a.stepUpSeconds)
            spec.marks.push_back ({ b->stepUpSeconds * 1000.0, "B up" });
        if (b->stepDownSeconds != a.stepDownSeconds)
            spec.marks.push_back ({ b->stepDownSeconds * 1000.0, "B down" });
        spec.addSeries ("B", b->envelopeMs, b->envelopeDb, seriesColour (1), false, 1.6f);
    }
    return { spec, "dynamics_step", "Gain over time around a level step" };
}

SectionTable dynamicsTable (const trelka::AttackRelease& a, const trelka::AttackRelease* b)
{
    SectionTable table { { "", "sine Hz", "gain low dB", "gain high dB", "attack 63% ms", "attack 90% ms",
                           "release 63% ms", "release 90% ms" },
                         { dynamicsRow ("A", a) } };
    if (b != nullptr)
        table.rows.push_back (dynamicsRow ("B", *b));
    return table;
}

void ReportWriter::writeDynamics (trelka::Device& deviceA, trelka::Device* deviceB, double freqHz)
{
    section ("Dynamics");
    const auto common = subtitle (deviceA, deviceB);

    const auto curveA = reportedCurve (trelka::measureStaticCurve (deviceA, freqHz, -60.0, 0.0, 2.0, 0.4, channel));
    std::optional<trelka::StaticCurve> curveB;
    if (deviceB != nullptr)
        curveB = reportedCurve (trelka::measureStaticCurve (*deviceB, freqHz, -60.0, 0.0, 2.0, 0.4, channel));
    for (const auto& chart : staticCurveCharts (freqHz, curveA, curveB ? &*curveB : nullptr, common))
        lineChart (chart);

    // The levels -40 and -10 also stand as plain text in stepChart's title, which has to change
    // with them.
    const auto stepsA = reportedSteps (trelka::measureAttackRelease (deviceA, freqHz, -40.0, -10.0, 1.5, 3.0, channel));
    std::optional<trelka::AttackRelease> stepsB;
    if (deviceB != nullptr)
        stepsB = reportedSteps (trelka::measureAttackRelease (*deviceB, freqHz, -40.0, -10.0, 1.5, 3.0, channel));
    // curveB and stepsB are both filled exactly when deviceB is not null, so a non-null resultB
    // also means that *curveB may be read for the JSON below.
    const auto* resultB = stepsB ? &*stepsB : nullptr;
    lineChart (stepChart (freqHz, stepsA, resultB, common));

    table (dynamicsTable (stepsA, resultB));
    // The key "B" is written even without a second device, with null as its value.
    json->setProperty ("dynamics", makeJsonObject ({ { "A", dynamicsToJson (curveA, stepsA) },
                                                     { "B", resultB != nullptr ? dynamicsToJson (*curveB, *resultB) : juce::var() } }));
}
} // namespace trelka::plugin
