#include "report/ResponseSection.h"

#include "engine/FoldedResponseNote.h"
#include "engine/Levels.h"
#include "engine/ResponseReader.h"
#include "report/ChartAxes.h"
#include "report/ChartColours.h"
#include "report/ConsoleLog.h"
#include "report/ReportJson.h"
#include "report/ReportValues.h"
#include "report/ReportWriter.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <optional>

namespace trelka::plugin
{
trelka::SweepSettings reportSweep (double levelDb, double seconds, int highestOrder)
{
    trelka::SweepSettings sweep;
    sweep.startHz = 10.0;
    sweep.endHz = 0.0;
    sweep.seconds = seconds;
    sweep.levelDb = levelDb;
    sweep.harmonics = highestOrder;
    sweep.tailSeconds = 0.5;
    sweep.minWindowSeconds = 0.06;
    sweep.keepPreRinging = true;
    sweep.preSilenceSeconds = 0.25;
    sweep.impulseSeconds = 0.0;
    return sweep;
}

juce::String latencyText (const trelka::FrequencyResponse& response)
{
    // -1 is the engine's mark for no clear arrival, no latency of -1 sample.
    return "latency " + juce::String (response.reportedLatency) + " reported / "
           + (response.measuredLatency >= 0 ? juce::String (response.measuredLatency) + " at the peak" : juce::String ("no clear arrival"));
}

namespace
{
// Where nothing came out there is no phase and no delay either: not measured (NaN, null in
// results.json) in their place, not the 0 that the arithmetic of silence gives.
std::vector<double> whereSomethingCameOut (std::vector<double> values, const std::vector<double>& magnitudeDb)
{
    for (size_t i = 0; i < std::min (values.size(), magnitudeDb.size()); ++i)
        if (trelka::isNoLevel (magnitudeDb[i]))
            values[i] = std::numeric_limits<double>::quiet_NaN();
    return values;
}

// Where folded products crossing its arrival move a response, it is drawn once more in a wide
// veil of its slot's colour, named by the note that says how far under it they lie. Each point of
// the grid's mark covers the frequencies half way to its neighbours, as the tables read the grid.
void addFoldedBands (PlotSpec& spec, const juce::String& slot, const trelka::FrequencyResponse& response, juce::Colour colour)
{
    const auto note = trelka::foldedResponseNote (response);
    if (note.isEmpty())
        return;
    std::vector<double> xs, ys;
    trelka::drawnResponse (response, trelka::ResponseValue::magnitude, xs, ys);
    for (size_t i = 0; i < std::min (xs.size(), ys.size()); ++i)
        if (! std::isfinite (interpolateLogFrequency (response.freq, response.foldedDb, xs[i])))
            ys[i] = std::numeric_limits<double>::quiet_NaN();
    spec.addSeries (slot + note, xs, ys, colour.withAlpha (0.35f), false, 10.0f);
}
} // namespace

std::optional<ChartRange> typicalDelaySpan (const std::vector<double>& delaysMs)
{
    std::vector<double> finite;
    std::copy_if (delaysMs.begin(), delaysMs.end(), std::back_inserter (finite), [] (double v) { return std::isfinite (v); });
    if (finite.empty())
        return std::nullopt;
    std::sort (finite.begin(), finite.end());
    const auto at = [&finite] (double share)
    { return finite[static_cast<size_t> (std::round (share * static_cast<double> (finite.size() - 1)))]; };
    const auto low = at (0.02), high = at (0.98);
    const auto spread = high - low;
    return ChartRange { low - spread, high + spread };
}

juce::String phaseText (double degrees)
{
    if (! std::isfinite (degrees) || std::abs (degrees) < 1000.0)
        return valueText (degrees, 1);
    return juce::String (static_cast<juce::int64> (std::llround (degrees)));
}

juce::var responseToJson (const trelka::FrequencyResponse& response)
{
    return makeJsonObject ({
        { "levelDb", response.levelDb },
        { "reportedLatency", response.reportedLatency },
        { "measuredLatency", response.measuredLatency },
        { "freq", toJsonArray (response.freq) },
        { "magnitudeDb", toJsonArray (response.magnitudeDb) },
        { "phaseDeg", toJsonArray (whereSomethingCameOut (response.phaseDeg, response.magnitudeDb)) },
        { "groupDelayMs", toJsonArray (whereSomethingCameOut (response.groupDelayMs, response.magnitudeDb)) },
        { "foldedDb", toJsonArray (response.foldedDb) },
    });
}

std::vector<SectionChart> responseCharts (const trelka::FrequencyResponse& a, const trelka::FrequencyResponse* b,
                                          const juce::String& subtitle)
{
    // Drawn from the bins, so that no resonance between the grid's points goes missing.
    const auto addDrawn = [] (PlotSpec& spec, const juce::String& name, const trelka::FrequencyResponse& response,
                              trelka::ResponseValue which, juce::Colour colour, float width)
    {
        std::vector<double> xs, ys;
        trelka::drawnResponse (response, which, xs, ys);
        if (which != trelka::ResponseValue::magnitude)
        {
            std::vector<double> magnitudeXs, magnitudeDb;
            trelka::drawnResponse (response, trelka::ResponseValue::magnitude, magnitudeXs, magnitudeDb);
            ys = whereSomethingCameOut (std::move (ys), magnitudeDb);
        }
        spec.addSeries (name, xs, ys, colour, false, width);
    };
    const auto frequencyChart = [&] (const juce::String& title, const juce::String& yLabel, double pad, double minSpan,
                                     trelka::ResponseValue which, const juce::String& nameA, const juce::String& nameB)
    {
        auto spec = makeFrequencyPlot (title, subtitle, yLabel);
        spec.yIsLevel = which == trelka::ResponseValue::magnitude;
        spec.autoY = true;
        spec.autoYPad = pad;
        spec.autoYMinSpan = minSpan;
        addDrawn (spec, nameA, a, which, seriesColour (0), 2.5f);
        if (b != nullptr)
            addDrawn (spec, nameB, *b, which, seriesColour (1), 2.0f);
        return spec;
    };

    auto magnitude = frequencyChart ("Frequency response", "Level (dB)", 2.0, 12.0, trelka::ResponseValue::magnitude,
                                     "A " + latencyText (a), b != nullptr ? "B " + latencyText (*b) : juce::String());
    magnitude.autoYFloor = -80.0;
    addFoldedBands (magnitude, "A ", a, seriesColour (0));
    if (b != nullptr)
        addFoldedBands (magnitude, "B ", *b, seriesColour (1));

    PlotSpec impulse;
    impulse.title = "Impulse response";
    impulse.subtitle = subtitle;
    impulse.xLabel = "Time (ms)";
    impulse.yLabel = "Amplitude";
    impulse.logX = false;
    impulse.xMin = a.impulseMs.empty() ? 0.0 : a.impulseMs.front();
    impulse.xMax = a.impulseMs.empty() ? 1.0 : a.impulseMs.back();
    impulse.autoY = true;
    impulse.autoYPad = 0.05;
    impulse.autoYMinSpan = 0.2;
    impulse.yIsLevel = false;
    impulse.addSeries ("A", a.impulseMs, a.impulse, seriesColour (0), false, 1.6f);
    if (b != nullptr)
        impulse.addSeries ("B", b->impulseMs, b->impulse, seriesColour (1), false, 1.4f);

    // A response read over the longest window the bench measures may still miss what rings longer;
    // one read at its arrival alone may be moved by the products folded back across it.
    juce::String caption ("Magnitude (small signal, exponential sweep)");
    for (const auto& [slot, response] : { std::pair { " - A ", &a }, std::pair { " - B ", b } })
    {
        if (response == nullptr)
            continue;
        if (response->stillChanging)
            caption << slot << trelka::stillChangingNote (*response);
        if (const auto folded = trelka::foldedResponseNote (*response); folded.isNotEmpty())
            caption << slot << folded;
    }

    // A notch's delay spikes by thousands of milliseconds over a bin or two: the chart is scaled
    // to where the delay lies elsewhere, and says what runs off it.
    auto delay = frequencyChart ("Group delay (reported latency removed)", "Group delay (ms)", 0.1, 1.0,
                                 trelka::ResponseValue::groupDelay, "A", "B");
    auto gridDelays = whereSomethingCameOut (a.groupDelayMs, a.magnitudeDb);
    if (b != nullptr)
        for (const auto v : whereSomethingCameOut (b->groupDelayMs, b->magnitudeDb))
            gridDelays.push_back (v);
    if (const auto span = typicalDelaySpan (gridDelays))
    {
        delay.autoYFloor = span->low;
        delay.autoYCeiling = span->high;
        const auto off = std::any_of (delay.series.begin(), delay.series.end(), [&span] (const PlotSeries& series)
        {
            return std::any_of (series.ys.begin(), series.ys.end(),
                                [&span] (double v) { return std::isfinite (v) && (v < span->low || v > span->high); });
        });
        if (off)
            delay.notes.push_back ("spikes at notches run off the chart");
    }

    return {
        { magnitude, "response_magnitude", caption },
        { frequencyChart ("Phase (reported latency removed)", "Phase (degrees)", 10.0, 30.0, trelka::ResponseValue::phase, "A", "B"),
          "response_phase", "Phase" },
        { delay, "response_group_delay", "Group delay" },
        { impulse, "response_impulse", "Linear impulse response" },
    };
}

namespace
{
// Read from the bins where the measurement kept them, else between the grid's points.
double responseAt (const trelka::FrequencyResponse& response, trelka::ResponseValue which, double hz)
{
    // Where nothing came out there is no phase either.
    if (which == trelka::ResponseValue::phase && trelka::isNoLevel (responseAt (response, trelka::ResponseValue::magnitude, hz)))
        return std::numeric_limits<double>::quiet_NaN();
    if (response.bins != nullptr)
        return response.bins->valueAt (which, hz);
    return interpolateLogFrequency (response.freq, trelka::gridValues (response, which), hz);
}
} // namespace

int nullLagOf (const trelka::FrequencyResponse& a, const trelka::FrequencyResponse& b)
{
    if (a.measuredLatency < 0 || b.measuredLatency < 0)
        return 0;
    // Renders are aligned by the latencies the plug-ins report; what B is late beyond that is a
    // negative lag.
    return (a.measuredLatency - a.reportedLatency) - (b.measuredLatency - b.reportedLatency);
}

SectionTable responseTable (const trelka::FrequencyResponse& a, const trelka::FrequencyResponse* b)
{
    SectionTable table { { "Hz", "A dB", "A deg" }, {} };
    if (b != nullptr)
        table.header.addArray ({ "B dB", "B deg" });

    using trelka::ResponseValue;
    for (const auto f : frequencyGrid)
    {
        juce::StringArray row { tickLabel (f), numberText (responseAt (a, ResponseValue::magnitude, f), 2),
                                phaseText (responseAt (a, ResponseValue::phase, f)) };
        if (b != nullptr)
            row.addArray ({ numberText (responseAt (*b, ResponseValue::magnitude, f), 2),
                            phaseText (responseAt (*b, ResponseValue::phase, f)) });
        table.rows.push_back (row);
    }
    return table;
}

void ReportWriter::writeResponse (trelka::Device& deviceA, trelka::Device* deviceB, double levelDb, double sweepSeconds)
{
    section ("Frequency response");
    const auto sweep = reportSweep (levelDb, sweepSeconds, 1);
    // A's read while B's sweep plays.
    trelka::ResponseReader reader (deviceA.job);
    reader.read (trelka::recordFrequencyResponse (deviceA, sweep, channel));
    if (deviceB != nullptr)
        reader.read (trelka::recordFrequencyResponse (*deviceB, sweep, channel));
    const auto responses = reader.results();
    const auto& a = responses[0];
    const auto* resultB = deviceB != nullptr ? &responses[1] : nullptr;

    const auto chartSubtitle = subtitle (deviceA, deviceB) + "   |   sweep " + plainNumber (levelDb) + " dBFS";
    for (const auto& chart : responseCharts (a, resultB, chartSubtitle))
        lineChart (chart);
    table (responseTable (a, resultB));

    if (resultB != nullptr)
        expectedNullLag = nullLagOf (a, *resultB);

    auto latencies = "  A " + latencyText (a);
    if (resultB != nullptr)
        latencies << "   B " << latencyText (*resultB);
    logLine (latencies);
    if (a.note.isNotEmpty())
        logLine ("  note: " + a.note);

    json->setProperty ("response", makeJsonObject ({ { "A", responseToJson (a) },
                                                     { "B", resultB != nullptr ? responseToJson (*resultB) : juce::var() } }));
}
} // namespace trelka::plugin
