/*
 * Measures one or two devices with a sine at several levels and turns the results into two charts:
 * the waveform over time, and the output plotted against the input over one period. writeScope
 * measures A, then B when there is one, with the same frequency, levels and channel. It hands both
 * results to scopeCharts, which only builds chart specs, and draws what comes back. The JSON gets
 * just the frequency and the levels, no samples.
 */
#include "report/ScopeSection.h"

#include "report/ChartAxes.h"
#include "report/ChartColours.h"
#include "report/ReportJson.h"
#include "report/ReportWriter.h"

#include <cmath>
#include <optional>

namespace trelka::plugin
{
namespace
{
// A period drawn as a closed loop: its first sample once more at the end.
std::vector<double> closedLoop (std::vector<double> period)
{
    // front() of an empty vector is undefined, so an empty period stays empty. Without the
    // repeated sample the loop would show a gap between its last point and its first.
    if (! period.empty())
        period.push_back (period.front());
    return period;
}
} // namespace

double scopeRange (const trelka::Scope& a)
{
    auto peak = 0.0;
    // Inputs and outputs share one peak because both axes of the transfer chart use it. A NaN or
    // infinite sample is skipped, so it cannot spoil the range.
    for (const auto* periods : { &a.inputs, &a.outputs })
        for (const auto& period : *periods)
            for (const auto sample : period)
                if (std::isfinite (sample))
                    peak = juce::jmax (peak, std::abs (sample));
    // A peak of 0.5 gives 0.54; a peak of 0.02 would give 0.0216 and is raised to 0.05, so silence
    // still leaves axes with a width.
    return juce::jmax (0.05, 1.08 * peak);
}

std::vector<SectionChart> scopeCharts (double freqHz, const std::vector<double>& levels, const trelka::Scope& a,
                                       const trelka::Scope* b, const juce::String& subtitle)
{
    PlotSpec wave;
    wave.title = "Waveform of a " + tickLabel (freqHz) + "Hz sine at " + plainNumber (a.scopeLevelDb) + " dBFS";
    wave.subtitle = subtitle + "   |   output aligned by the reported latency";
    wave.logX = false;
    wave.xLabel = "Time (ms)";
    wave.yLabel = "Amplitude";
    wave.xMin = 0.0;
    // The time axis follows A's times alone; without any it falls back to 0 to 1 ms, as back()
    // needs an element.
    wave.xMax = a.scopeMs.empty() ? 1.0 : a.scopeMs.back();
    wave.autoY = true;
    wave.autoYPad = 0.05;
    wave.autoYMinSpan = 0.1;
    wave.addSeries ("input", a.scopeMs, a.scopeIn, juce::Colour (0x90ffffff), true, 1.4f);
    wave.addSeries ("A", a.scopeMs, a.scopeOut, seriesColour (0), false, 2.2f);
    if (b != nullptr)
        wave.addSeries ("B", b->scopeMs, b->scopeOut, seriesColour (1), false, 1.8f);

    PlotSpec transfer;
    transfer.title = "Transfer (X-Y) over one period at " + tickLabel (freqHz) + "Hz";
    transfer.subtitle = subtitle + "   |   a curve is memoryless, a loop has memory or phase shift";
    transfer.logX = false;
    transfer.xLabel = "Input";
    transfer.yLabel = "Output";
    const auto r = scopeRange (a);
    transfer.xMin = transfer.yMin = -r;
    transfer.xMax = transfer.yMax = r;
    // Automatic scaling would break the square: with equal fixed ranges the unity line runs from
    // corner to corner.
    transfer.autoY = false;
    transfer.addSeries ("unity", { -r, r }, { -r, r }, juce::Colour (0x50ffffff), true, 1.0f);
    // The shortest of the three lists bounds the loop, which indexes all of them by the same i.
    const auto periods = juce::jmin (a.inputs.size(), a.outputs.size(), levels.size());
    for (size_t i = 0; i < periods; ++i)
    {
        // Periods 0, 1 and 2 take colours 0, 2 and 4. B's curve reuses its period's colour and is
        // told apart by its dashes.
        const auto colour = seriesColour (2 * static_cast<int> (i));
        const auto level = plainNumber (levels[i]) + " dBFS";
        transfer.addSeries ("A " + level, closedLoop (a.inputs[i]), closedLoop (a.outputs[i]), colour, false, 2.0f);
        if (b != nullptr && i < b->inputs.size() && i < b->outputs.size())
            transfer.addSeries ("B " + level, closedLoop (b->inputs[i]), closedLoop (b->outputs[i]), colour, true, 1.6f);
    }

    return {
        { wave, "scope_wave", "Waveforms" },
        { transfer, "scope_xy", "Input against output over one period" },
    };
}

void ReportWriter::writeScope (trelka::Device& deviceA, trelka::Device* deviceB, double freqHz, const std::vector<double>& levelsDb)
{
    section ("Oscilloscope");
    const auto a = trelka::measureScope (deviceA, freqHz, levelsDb, channel);
    std::optional<trelka::Scope> b;
    if (deviceB != nullptr)
        b = trelka::measureScope (*deviceB, freqHz, levelsDb, channel);

    for (const auto& chart : scopeCharts (freqHz, levelsDb, a, b ? &*b : nullptr, subtitle (deviceA, deviceB)))
        lineChart (chart);
    json->setProperty ("scope", makeJsonObject ({ { "freq", freqHz }, { "levelsDb", toJsonArray (levelsDb) } }));
}
} // namespace trelka::plugin
