/*
 * Writes the report's section on program material played through one or two plug-ins. writeProgram
 * analyses the dry signal against each output, and those analyses feed the charts, the tables and
 * the "program" object of the JSON. The functions before it build these parts and return them
 * without touching the writer, which alone puts them into the report. Figures of the input are
 * read from A's analysis, as B's is made from the same dry signal. B travels as a pointer that is
 * null when there is one plug-in, and the charts and tables then leave its curves, rows and
 * columns out.
 */
#include "report/ProgramSection.h"

#include "engine/Levels.h"
#include "engine/RateText.h"
#include "platform/CountText.h"
#include "report/ChartAxes.h"
#include "report/ChartColours.h"
#include "report/ReportJson.h"
#include "report/ReportValues.h"
#include "report/ConsoleLog.h"
#include "report/ReportWriter.h"

#include <optional>
#include <utility>

namespace trelka::plugin
{
namespace
{
// The top of the frequency charts: the last analysed bin, or 20 kHz when there is no spectrum and
// back() would have nothing to read.
double spectrumTop (const trelka::ProgramAnalysis& analysis)
{
    return analysis.freq.empty() ? 20000.0 : analysis.freq.back();
}

// No level at all: a crest of the floor against the floor and the correlation of silence are
// no figures of the audio.
bool silent (const trelka::Loudness& loudness)
{
    return trelka::isNoLevel (loudness.rmsDbfs);
}
} // namespace

std::vector<juce::StringArray> loudnessTableRow (const juce::String& label, const trelka::Loudness& loudness)
{
    // The cells follow the column order of the loudness header in programTables; a figure added or
    // moved here must be added or moved there too.
    return { { label,
               numberText (loudness.integratedLufs, 2),
               numberText (loudness.shortTermMaxLufs, 2),
               numberText (loudness.samplePeakDbfs, 2),
               numberText (loudness.truePeakDbtp, 2),
               numberText (loudness.rmsDbfs, 2),
               silent (loudness) ? juce::String ("n/a") : numberText (loudness.crestDb, 2),
               silent (loudness) ? juce::String ("n/a") : numberText (loudness.correlation, 3) } };
}

juce::var loudnessToJson (const trelka::Loudness& loudness)
{
    // For a silent signal the crest is replaced by the no-level value before conversion, so it is
    // treated like any other level that does not exist.
    return makeJsonObject ({
        { "integratedLufs", toJsonNumber (loudness.integratedLufs) },
        { "shortTermMaxLufs", toJsonNumber (loudness.shortTermMaxLufs) },
        { "samplePeakDbfs", toJsonNumber (loudness.samplePeakDbfs) },
        { "truePeakDbtp", toJsonNumber (loudness.truePeakDbtp) },
        { "rmsDbfs", toJsonNumber (loudness.rmsDbfs) },
        { "crestDb", toJsonNumber (silent (loudness) ? trelka::noLevelDb : loudness.crestDb) },
        { "correlation", toJsonNumber (loudness.correlation) },
    });
}

juce::var programToJson (const trelka::ProgramAnalysis& analysis)
{
    juce::Array<juce::var> bands;
    for (const auto& band : analysis.bands)
        bands.add (makeJsonObject ({
            { "lo", band.lo },
            { "hi", band.hi },
            { "all", toJsonNumber (band.all) },
            { "voiced", toJsonNumber (band.voiced) },
            { "sibilant", toJsonNumber (band.sibilant) },
            { "sideToMidIn", toJsonNumber (band.sideToMidIn) },
            { "sideToMidOut", toJsonNumber (band.sideToMidOut) },
        }));
    // One text decides three properties: when it is empty both loudness objects are filled and
    // "nonFinite" is null, otherwise both are null and "nonFinite" holds the text.
    const auto nonFinite = trelka::programNonFiniteText (analysis);
    return makeJsonObject ({
        { "seconds", analysis.seconds },
        { "framesVoiced", analysis.framesVoiced },
        { "framesSibilant", analysis.framesSibilant },
        { "framesOther", analysis.framesOther },
        { "framesSilent", analysis.framesSilent },
        { "loudnessIn", nonFinite.isEmpty() ? loudnessToJson (analysis.loudnessIn) : juce::var() },
        { "loudnessOut", nonFinite.isEmpty() ? loudnessToJson (analysis.loudnessOut) : juce::var() },
        { "freq", toJsonArray (analysis.freq) },
        { "diffAll", toJsonArray (analysis.diffAll) },
        { "diffVoiced", toJsonArray (analysis.diffVoiced) },
        { "diffSibilant", toJsonArray (analysis.diffSibilant) },
        { "bands", bands },
        { "nonFinite", nonFinite.isEmpty() ? juce::var() : juce::var (nonFinite) },
    });
}

SpectrogramSpec programSpectrogramSpec (const juce::String& label, const std::vector<std::vector<float>>& frames, double seconds,
                                        double sampleRate, const juce::String& subtitle)
{
    SpectrogramSpec spec;
    spec.title = "Spectrogram, " + label;
    spec.subtitle = subtitle;
    spec.xLabel = "Time (s)";
    spec.yLabel = "Frequency (Hz)";
    spec.frames = frames;
    spec.xStart = 0.0;
    // The frames are spread over the whole length in seconds, from the left edge to the right.
    spec.xEnd = seconds;
    spec.yLow = 0.0;
    // Half the sample rate is the highest frequency the signal can hold: 24000 Hz at 48000.
    spec.yHigh = sampleRate / 2.0;
    // These limits are fixed and not taken from the data, so one colour means the same level in
    // the input's, A's and B's images.
    spec.floorDb = -140.0f;
    spec.topDb = -10.0f;
    spec.unit = "dB";
    return spec;
}

juce::String programSubtitle (const juce::String& nameA, const juce::String* nameB, const juce::String& fileName)
{
    auto text = "A: " + nameA;
    // A null nameB drops the whole B part, which gives "A: name   |   file".
    if (nameB != nullptr)
        text << "   |   B: " << *nameB;
    return text + "   |   " + fileName;
}

juce::String programFramesText (const trelka::ProgramAnalysis& analysis)
{
    // The frame length, the bands and the 3 and 15 dB limits are plain words here, not read from
    // the analysis. If the classification of frames changes, this sentence must change with it.
    return "Frames: " + juce::String (analysis.framesVoiced) + " voiced, " + juce::String (analysis.framesSibilant)
           + " sibilant or breathy, " + juce::String (analysis.framesOther) + " mixed, " + juce::String (analysis.framesSilent)
           + " silent (input, 43 ms frames; sibilant when 4-16 kHz is within 3 dB of 150-1500 Hz, voiced when it is 15 dB under).";
}

// Builds two charts over the same frequency axis: the levels themselves, then output minus input.
// Both end at A's last frequency, also for B's curves.
std::vector<SectionChart> programCharts (const trelka::ProgramAnalysis& a, const trelka::ProgramAnalysis* b, const juce::String& subtitle)
{
    auto spectrum = makeFrequencyPlot ("Long-term spectrum (mid)", subtitle, "dB per bin (sine-equivalent)");
    spectrum.autoY = true;
    spectrum.autoYPad = 3.0;
    spectrum.autoYMinSpan = 30.0;
    spectrum.autoYFloor = -160.0;
    spectrum.xMax = spectrumTop (a);
    // Added first so that the outputs are drawn over it.
    spectrum.addSeries ("input", a.freq, a.ltasInDb, juce::Colour (0xb0e8ecf1), false, 1.6f);
    spectrum.addSeries ("A", a.freq, a.ltasOutDb, seriesColour (0), false, 2.0f);
    if (b != nullptr)
        spectrum.addSeries ("B", b->freq, b->ltasOutDb, seriesColour (1), false, 1.8f);

    auto difference = makeFrequencyPlot ("What the plug-in changes: output minus input", subtitle, "dB");
    difference.autoY = true;
    difference.autoYPad = 1.0;
    difference.autoYMinSpan = 6.0;
    // Limits how far a curve can stretch the axis. Where a plug-in takes a band down by 120 dB,
    // the curve is cut near -40 and the small changes elsewhere stay readable.
    difference.autoYFloor = -40.0;
    difference.autoYCeiling = 40.0;
    difference.xMax = spectrumTop (a);
    difference.addSeries ("A all frames", a.freq, a.diffAll, seriesColour (0), false, 2.4f);
    difference.addSeries ("A voiced frames", a.freq, a.diffVoiced, seriesColour (2), false, 1.8f);
    difference.addSeries ("A sibilant frames", a.freq, a.diffSibilant, seriesColour (5), false, 1.8f);
    if (b != nullptr)
    {
        // B's voiced and sibilant curves reuse A's colours, so the dashes are what tells the two
        // plug-ins apart; only the "all frames" curves differ in colour as well.
        difference.addSeries ("B all frames", b->freq, b->diffAll, seriesColour (1), true, 2.0f);
        difference.addSeries ("B voiced frames", b->freq, b->diffVoiced, seriesColour (2), true, 1.6f);
        difference.addSeries ("B sibilant frames", b->freq, b->diffSibilant, seriesColour (5), true, 1.6f);
    }

    return {
        { spectrum, "program_ltas", "Long-term average spectrum, 1/12 octave" },
        { difference, "program_difference", "Output minus input, all frames, voiced frames and sibilant frames" },
    };
}

std::vector<SectionTable> programTables (const trelka::ProgramAnalysis& a, const trelka::ProgramAnalysis* b)
{
    // The first header cell is blank because that column holds the row labels "input", "A" and
    // "B".
    SectionTable loudness { { "", "LUFS int", "LUFS short max", "peak dBFS", "true peak dBTP", "RMS dBFS", "crest dB", "L/R corr" }, {} };
    const auto addRow = [&loudness] (const juce::String& label, const trelka::Loudness& values)
    {
        // loudnessTableRow returns its one row inside a list, hence the loop; the list is a
        // temporary, so its rows can be moved out.
        for (auto& row : loudnessTableRow (label, values))
            loudness.rows.push_back (std::move (row));
    };
    addRow ("input", a.loudnessIn);
    addRow ("A", a.loudnessOut);
    if (b != nullptr)
        addRow ("B", b->loudnessOut);

    SectionTable bands { { "band Hz", "A all dB", "A voiced dB", "A sibilant dB", "S/M in dB", "S/M A dB" }, {} };
    // These three headings must match, in number and order, the cells added to each row below.
    if (b != nullptr)
        bands.header.addArray ({ "B all dB", "B voiced dB", "B sibilant dB" });
    // A's bands decide the rows, and B's are paired with them by index, not by frequency.
    for (size_t i = 0; i < a.bands.size(); ++i)
    {
        const auto& band = a.bands[i];
        juce::StringArray row { tickLabel (band.lo) + "-" + tickLabel (band.hi),
                                numberText (band.all, 2),
                                numberText (band.voiced, 2),
                                numberText (band.sibilant, 2),
                                numberText (band.sideToMidIn, 1),
                                numberText (band.sideToMidOut, 1) };
        // The size check keeps the index inside B's list. B's side-to-mid figures have no column
        // here and are found only in the JSON.
        if (b != nullptr && i < b->bands.size())
            row.addArray ({ numberText (b->bands[i].all, 2), numberText (b->bands[i].voiced, 2), numberText (b->bands[i].sibilant, 2) });
        bands.rows.push_back (row);
    }
    return { loudness, bands };
}

// Builds one sentence of clauses joined by semicolons, in which only the file name, its rate and
// its channels are certain to appear. The full stop comes after the last optional clause, and a
// second sentence follows when the rate was converted.
juce::String programPlayedParagraph (const ProgramAudio& source)
{
    auto text = source.file.getFileName() + ": " + trelka::rateText (source.fileSampleRate) + ", "
              + countText (source.fileChannels, "channel", "channels");
    // Empty when there is nothing to tell, and then no semicolon is added.
    if (const auto played = programPlayedText (source); played.isNotEmpty())
        text << "; " << played;
    if (source.truncated)
        text << "; its first minute";
    // The frame length is asked for the rate in source.sampleRate, not for the file's own, because
    // the samples counted are those held in source.audio. Audio of exactly one frame does not get
    // this clause; one sample less does.
    if (const auto frame = trelka::programFrameLength (source.sampleRate); source.audio.getNumSamples() < frame)
        text << "; " << countText (source.audio.getNumSamples(), "sample", "samples")
             << ", shorter than one analysis frame of " << frame << ": no spectrum";
    text << ".";
    if (wasConverted (source))
        text << " The rate was converted by libsoxr's band-limited, linear-phase resampler at its high-quality setting.";
    return text;
}

// A null outputB means one plug-in. A null source leaves out the paragraph on the file and the
// rate and channel properties of the JSON.
void ReportWriter::writeProgram (const juce::AudioBuffer<float>& dry, double sampleRate, const juce::AudioBuffer<float>& outputA,
                                 const juce::AudioBuffer<float>* outputB, const juce::String& fileName, const ProgramAudio* source)
{
    section ("Program material: " + fileName);
    // The figures below are of the material as played, not of the file as it is.
    if (source != nullptr)
        paragraph (programPlayedParagraph (*source));
    // Both analyses take the same dry signal, which is why the input's curves, loudness and
    // spectrogram can come from A's alone.
    const auto a = trelka::analyseProgram (dry, outputA, sampleRate);
    std::optional<trelka::ProgramAnalysis> b;
    if (outputB != nullptr)
        b = trelka::analyseProgram (dry, *outputB, sampleRate);
    // Points into b, or is null without a second output. The steps below test this pointer, so b
    // must not be reassigned after this line.
    const auto* resultB = b ? &*b : nullptr;

    const auto common = programSubtitle (nameA, outputB != nullptr ? &nameB : nullptr, fileName);
    // This text goes straight to the page, which may be absent, so the pointer is tested first.
    if (page != nullptr)
        page->paragraph (programFramesText (a));
    // A render that holds a NaN or an infinity has no figure: its cells read n/a, and this says why.
    for (const auto& [label, analysis] : { std::pair { "A", &a }, std::pair { "B", resultB } })
        if (analysis != nullptr)
            if (const auto text = trelka::programNonFiniteText (*analysis); text.isNotEmpty())
                paragraph (juce::String (label) + ": " + text + "; no figure is taken from it.");

    for (const auto& chart : programCharts (a, resultB, common))
        lineChart (chart);
    spectrogramChart (programSpectrogramSpec ("input", a.spectrogramIn, a.seconds, sampleRate, common), "program_spectrogram_input",
                      "Input spectrogram");
    spectrogramChart (programSpectrogramSpec ("output A", a.spectrogramOut, a.seconds, sampleRate, common), "program_spectrogram_A",
                      "Output spectrogram (A)");
    // Takes A's length in seconds, so that the three spectrograms share one time axis.
    if (resultB != nullptr)
        spectrogramChart (programSpectrogramSpec ("output B", resultB->spectrogramOut, a.seconds, sampleRate, common),
                          "program_spectrogram_B", "Output spectrogram (B)");

    for (const auto& t : programTables (a, resultB))
        table (t);
    // "B" is present in either case and null with one plug-in, so a reader of the JSON finds the
    // same three keys each time.
    auto program = makeJsonObject ({ { "file", fileName },
                                     { "A", programToJson (a) },
                                     { "B", resultB != nullptr ? programToJson (*resultB) : juce::var() } });
    // A var holding an object refers to it and does not copy it, so properties set through this
    // pointer appear in program, which is stored below.
    if (source != nullptr)
        if (auto* object = program.getDynamicObject())
        {
            object->setProperty ("sampleRate", sampleRate);
            object->setProperty ("fileSampleRate", source->fileSampleRate);
            object->setProperty ("fileChannels", source->fileChannels);
        }
    json->setProperty ("program", program);
}
} // namespace trelka::plugin
