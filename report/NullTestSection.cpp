/*
 * Nulls plug-in B's output against A's and reports what is left. writeNullTest runs the test once,
 * and its result feeds a sound file, a spectrum chart, a one-row table and the "null" object of
 * the JSON. Two flags decide which figures are shown: ran for the residual's levels, aligned for
 * the gain, and the lag needs both in the table. The file and the chart need a residual, so they
 * are left out when the test did not run, while the table and the JSON are written either way.
 */
#include "report/NullTestSection.h"

#include "report/ChartColours.h"
#include "report/ConsoleLog.h"
#include "report/ReportJson.h"
#include "report/ReportValues.h"
#include "report/ReportWriter.h"

namespace trelka::plugin
{
juce::String residualFileName (const juce::String& programFileName)
{
    const auto base = programFileName.containsChar ('.') ? programFileName.upToLastOccurrenceOf (".", false, false) : programFileName;
    return legalFileName (base) + "_residual.wav";
}

SectionChart nullTestChart (const trelka::ProgramAnalysis& analysis, const juce::String& nameA, const juce::String& nameB)
{
    auto spec = makeFrequencyPlot ("Null test: residual A - B against A", "A: " + nameA + "   |   B: " + nameB, "dB per bin (sine-equivalent)");
    spec.autoY = true;
    spec.autoYPad = 3.0;
    spec.autoYMinSpan = 30.0;
    spec.autoYFloor = -200.0;
    // The axis ends at the last analysed frequency; back() on an empty vector is undefined, hence
    // the fixed 20 kHz without a spectrum.
    spec.xMax = analysis.freq.empty() ? 20000.0 : analysis.freq.back();
    // The "in" spectrum is A's own because writeNullTest passes A's output as the analysis input
    // and the residual as its output.
    spec.addSeries ("A", analysis.freq, analysis.ltasInDb, seriesColour (0), false, 2.0f);
    spec.addSeries ("residual", analysis.freq, analysis.ltasOutDb, seriesColour (5), false, 2.0f);
    return { spec, "null_residual", "Long-term spectrum of A and of the residual" };
}

SectionTable nullTestTable (const trelka::NullTest& result)
{
    // A figure only for what was measured: a lag and a gain only where B lines up with A.
    const juce::String notMeasured ("n/a");
    return { { "lag samples", "gain applied to B", "residual dB re A", "residual peak dBFS" },
             { { ! result.ran ? notMeasured : result.aligned ? juce::String (result.lag) : juce::String ("no alignment"),
                 result.aligned ? numberText (result.gainDb, 3) + " dB" : notMeasured,
                 result.ran ? numberText (result.residualDb, 1) : notMeasured,
                 result.ran ? numberText (result.residualPeakDbfs, 1) : notMeasured } } };
}

juce::var nullTestToJson (const trelka::NullTest& result)
{
    return makeJsonObject ({
        { "aligned", result.aligned },
        { "lag", result.aligned ? juce::var (result.lag) : juce::var() },
        { "gainDb", result.aligned ? toJsonNumber (result.gainDb) : juce::var() },
        { "residualDb", result.ran ? toJsonNumber (result.residualDb) : juce::var() },
        { "residualPeakDbfs", result.ran ? toJsonNumber (result.residualPeakDbfs) : juce::var() },
        { "notRun", result.ran ? juce::var() : juce::var (result.notRun) },
    });
}

void ReportWriter::writeNullTest (const juce::AudioBuffer<float>& outputA, const juce::AudioBuffer<float>& outputB, double sampleRate,
                                  const juce::String& fileName)
{
    section ("Null test: " + fileName);
    const auto result = trelka::nullTest (outputA, outputB, sampleRate, true, expectedNullLag);
    // Material too short to null leaves no residual and no spectrum: said, with no figure made
    // up for it. Nothing failed, so nothing is written.
    if (! result.ran)
    {
        paragraph (result.notRun.substring (0, 1).toUpperCase() + result.notRun.substring (1) + ".");
    }
    else
    {
        // A residual that cannot be written is logged and becomes the report's error.
        wavFile (residualFileName (fileName), result.residual, sampleRate);
        // The argument order matters: nullTestChart labels the first signal's spectrum "A" and the
        // second's "residual".
        const auto analysis = trelka::analyseProgram (outputA, result.residual, sampleRate);
        lineChart (nullTestChart (analysis, nameA, nameB));
    }
    table (nullTestTable (result));
    json->setProperty ("null", nullTestToJson (result));
}
} // namespace trelka::plugin
