/*
 * Measures the aliasing of one device, or of two side by side, and reports it as spectrograms, a
 * chart, a table and JSON. writeAliasing drives the rest: it passes each measurement through
 * reportedAliasing first, so that every output starts from the same cleaned result, then hands it
 * to functions that only build specs, rows or values. Device B is optional, and a null pointer for
 * it leaves out its curves and columns.
 */
#include "report/AliasingSection.h"

#include "engine/Levels.h"
#include "report/ChartAxes.h"
#include "report/ChartColours.h"
#include "report/ReportJson.h"
#include "report/ReportValues.h"
#include "report/ReportWriter.h"

#include <cmath>
#include <limits>
#include <optional>

namespace trelka::plugin
{
SpectrogramSpec aliasSpectrogramSpec (double levelDb, const trelka::Aliasing& result, const juce::String& label,
                                      const juce::String& pluginName)
{
    SpectrogramSpec spec;
    spec.title = "Swept sine at " + plainNumber (levelDb) + " dBFS, " + label;
    spec.subtitle = pluginName + "   |   lines falling from the top are aliasing";
    spec.xLabel = "Time (s)";
    spec.yLabel = "Frequency (Hz)";
    spec.frames = result.frames;
    spec.xStart = 0.0;
    spec.xEnd = result.seconds;
    spec.yLow = 0.0;
    spec.yHigh = result.nyquistHz;
    // Fixed rather than fitted to the result, so that the spectrograms of A and B share one level
    // range and can be compared by eye.
    spec.floorDb = -150.0f;
    spec.topDb = 0.0f;
    spec.unit = "dBFS";
    return spec;
}

juce::String aliasSpectrogramCaption (double sampleRate)
{
    // tickLabel ends in "k" from 1000 up, which is why "Hz" follows without a space: at 48000 the
    // top is 22800, shown as "22.8kHz".
    return "Spectrogram of a 20 Hz - " + tickLabel (0.475 * sampleRate) + "Hz sweep (A)";
}

trelka::Aliasing reportedAliasing (trelka::Aliasing result)
{
    for (size_t i = 0; i < result.lineWorstHz.size(); ++i)
    {
        const auto worst = valueAt (result.lineWorstDb, i);
        // Only the frequency is blanked, and the level stays as measured. The NaN is what
        // lineFrequencyText later turns into "n/a".
        if (! std::isfinite (worst) || trelka::isNoLevel (worst))
            result.lineWorstHz[i] = std::numeric_limits<double>::quiet_NaN();
    }
    return result;
}

juce::String lineFrequencyText (double hz)
{
    return std::isfinite (hz) && hz > 0.0 ? tickLabel (hz) : juce::String ("n/a");
}

juce::var aliasProbesToJson (const trelka::Aliasing& result)
{
    return makeJsonObject ({
        { "probeFreq", toJsonArray (result.lineHz) },
        { "worstSpurDbc", toJsonArray (result.lineWorstDb) },
        { "worstSpurAt", toJsonArray (result.lineWorstHz) },
        { "nonHarmonicDbc", toJsonArray (result.lineTotalDb) },
    });
}

SectionChart aliasProbesChart (double levelDb, const trelka::Aliasing& a, const trelka::Aliasing* b, const juce::String& subtitle)
{
    auto spec = makeFrequencyPlot ("Worst non-harmonic line of a sine at " + plainNumber (levelDb) + " dBFS", subtitle,
                                   "dB re fundamental");
    spec.xMin = 900.0;
    spec.xMax = 20000.0;
    spec.autoY = true;
    spec.autoYPad = 6.0;
    spec.autoYMinSpan = 30.0;
    spec.autoYFloor = -170.0;
    spec.autoYCeiling = 5.0;
    // Each device keeps one colour for both its curves, the total being the paler one, so a pair
    // can be told from the other device's pair.
    spec.addSeries ("A worst line", a.lineHz, a.lineWorstDb, seriesColour (0), false, 2.4f, true);
    spec.addSeries ("A all non-harmonic", a.lineHz, a.lineTotalDb, seriesColour (0).withAlpha (0.6f), true, 1.6f, true);
    if (b != nullptr)
    {
        spec.addSeries ("B worst line", b->lineHz, b->lineWorstDb, seriesColour (1), false, 2.0f, true);
        spec.addSeries ("B all non-harmonic", b->lineHz, b->lineTotalDb, seriesColour (1).withAlpha (0.6f), true, 1.4f, true);
    }
    return { spec, "alias_probes", "Worst line that is not a harmonic (aliasing, noise), per sine frequency" };
}

SectionTable aliasTable (const trelka::Aliasing& a, const trelka::Aliasing* b)
{
    SectionTable table { { "sine Hz", "A worst dBc", "A at Hz", "A total dBc" }, {} };
    if (b != nullptr)
        table.header.addArray ({ "B worst dBc", "B at Hz" });
    for (size_t i = 0; i < a.lineHz.size(); ++i)
    {
        juce::StringArray row { tickLabel (a.lineHz[i]), numberText (valueAt (a.lineWorstDb, i), 1),
                                lineFrequencyText (valueAt (a.lineWorstHz, i)), numberText (valueAt (a.lineTotalDb, i), 1) };
        // B is matched by position, not by frequency, which relies on both results listing the
        // same sines in the same order, as they do when measured from one probe list. Past the end
        // of B's list the row stays two cells shorter than the header.
        if (b != nullptr && i < b->lineHz.size())
            row.addArray ({ numberText (valueAt (b->lineWorstDb, i), 1), lineFrequencyText (valueAt (b->lineWorstHz, i)) });
        table.rows.push_back (row);
    }
    return table;
}

void ReportWriter::writeAliasing (trelka::Device& deviceA, trelka::Device* deviceB, double levelDb, double sweepSeconds)
{
    section ("Aliasing");
    const auto sampleRate = deviceA.sampleRate();
    // The engine's full list of test sines; it leaves out those at or above 0.48 of the rate.
    const auto probes = trelka::aliasingFrequencies (false);
    // A and B are measured with the same level, duration and probes; a difference in any of them
    // would make the shared chart and the paired table rows meaningless.
    const auto a = reportedAliasing (trelka::measureAliasingSweep (deviceA, levelDb, sweepSeconds, probes, channel));
    std::optional<trelka::Aliasing> b;
    if (deviceB != nullptr)
        b = reportedAliasing (trelka::measureAliasingSweep (*deviceB, levelDb, sweepSeconds, probes, channel));
    // Points into the local optional, so it must not outlive this call; null stands for no second
    // device in everything below.
    const auto* resultB = b ? &*b : nullptr;

    spectrogramChart (aliasSpectrogramSpec (levelDb, a, "A", nameA), "alias_spectrogram_A", aliasSpectrogramCaption (sampleRate));
    if (resultB != nullptr)
        spectrogramChart (aliasSpectrogramSpec (levelDb, *resultB, "B", nameB), "alias_spectrogram_B", "Spectrogram of the sweep (B)");
    lineChart (aliasProbesChart (levelDb, a, resultB, subtitle (deviceA, deviceB)));
    table (aliasTable (a, resultB));
    // Without a second device "B" is given a void value rather than an object of empty arrays.
    json->setProperty ("alias", makeJsonObject ({ { "levelDb", levelDb },
                                                  { "A", aliasProbesToJson (a) },
                                                  { "B", resultB != nullptr ? aliasProbesToJson (*resultB) : juce::var() } }));
}
} // namespace trelka::plugin
