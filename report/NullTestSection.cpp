#include "report/NullTestSection.h"

#include "report/ChartColours.h"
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
    spec.xMax = analysis.freq.empty() ? 20000.0 : analysis.freq.back();
    spec.addSeries ("A", analysis.freq, analysis.ltasInDb, seriesColour (0), false, 2.0f);
    spec.addSeries ("residual", analysis.freq, analysis.ltasOutDb, seriesColour (5), false, 2.0f);
    return { spec, "null_residual", "Long-term spectrum of A and of the residual" };
}

SectionTable nullTestTable (const trelka::NullTest& result)
{
    return { { "lag samples", "gain applied to B", "residual dB re A", "residual peak dBFS" },
             { { result.aligned ? juce::String (result.lag) : juce::String ("no alignment"), numberText (result.gainDb, 3) + " dB", numberText (result.residualDb, 1),
                 numberText (result.residualPeakDbfs, 1) } } };
}

juce::var nullTestToJson (const trelka::NullTest& result)
{
    return makeJsonObject ({
        { "lag", result.aligned ? juce::var (result.lag) : juce::var() },
        { "gainDb", toJsonNumber (result.gainDb) },
        { "residualDb", toJsonNumber (result.residualDb) },
        { "residualPeakDbfs", toJsonNumber (result.residualPeakDbfs) },
    });
}

void ReportWriter::writeNullTest (const juce::AudioBuffer<float>& outputA, const juce::AudioBuffer<float>& outputB, double sampleRate,
                                  const juce::String& fileName)
{
    section ("Null test: " + fileName);
    const auto result = trelka::nullTest (outputA, outputB, sampleRate, true, expectedNullLag);
    // A residual that cannot be written is logged and becomes the report's error. Material too
    // short to null leaves no residual at all: there is nothing to write, and nothing failed.
    if (result.residual.getNumChannels() > 0)
        wavFile (residualFileName (fileName), result.residual, sampleRate);

    const auto analysis = trelka::analyseProgram (outputA, result.residual, sampleRate);
    lineChart (nullTestChart (analysis, nameA, nameB));
    table (nullTestTable (result));
    json->setProperty ("null", nullTestToJson (result));
}
} // namespace trelka::plugin
