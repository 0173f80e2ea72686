/*
 * Measures a sine through one or two devices and reports its spectrum, summary figures and
 * harmonics as a chart, two tables and a JSON object. Each measured analysis first passes through
 * reportedSine, which blanks the figures that mean nothing without a fundamental. The chart, table
 * and JSON builders then read that same cleaned result, so it has to come before them. They take B
 * as a pointer, and null leaves its curve, row and column out.
 */
#include "report/SineSection.h"

#include "engine/FloatNoise.h"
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
namespace
{
// Limits the printed table only; sineToJson writes every harmonic the analysis holds.
constexpr size_t harmonicRows = 9;

// The sine's THD as a table writes it, given its value's text (with any unit): "no harmonic
// under Nyquist", "aliased", "under <value>", "float noise" or the value.
juce::String thdText (const trelka::SineAnalysis& analysis, const juce::String& value)
{
    // The first mark that holds decides the text, so the order of these checks matters when
    // several are set.
    if (analysis.thdNoHarmonic)
        return noHarmonicText;
    if (analysis.thdAliased)
        return "aliased";
    if (analysis.thdUnderFloor)
        return "under " + value;
    // This text is made from thdDb and ignores `value`, so the percent and dB columns of the
    // summary read the same here.
    if (thdIsFloatNoise (analysis))
        return distortionText (analysis.thdDb, 1);
    return value;
}

juce::String spectrumName (const juce::String& label, const trelka::SineAnalysis& analysis)
{
    return label + "  THD " + thdText (analysis, numberText (analysis.thdDb, 1) + " dB") + ", worst spur " + numberText (analysis.worstSpurDb, 1) + " dBc";
}

// A harmonic for results.json: null where it is no line of the device's (aliased, under the
// analysis' floor, the float noise) or not finite.
juce::var harmonicToJson (const trelka::Harmonic& harmonic)
{
    // NaN is the way to null: toJsonNumber gets it for a harmonic that is no reading, and the
    // harmonic's own level otherwise.
    return toJsonNumber (trelka::isReading (harmonic) ? harmonic.relativeDb : std::numeric_limits<double>::quiet_NaN());
}
} // namespace

juce::String sineSectionTitle (double freqHz, double levelDb)
{
    return "Sine " + tickLabel (freqHz) + "Hz at " + plainNumber (levelDb) + " dBFS";
}

SectionChart sineChart (double freqHz, double levelDb, double sampleRate, const trelka::SineAnalysis& a,
                        const trelka::SineAnalysis* b, const juce::String& subtitle)
{
    auto spec = makeFrequencyPlot ("Spectrum of a " + tickLabel (freqHz) + "Hz sine at " + plainNumber (levelDb) + " dBFS", subtitle,
                                   "Level (dBFS, sine-equivalent)");
    spec.xMin = 10.0;
    // The axis ends at half the given sample rate, 24000 Hz for 48000. writeSineSpectrum passes
    // A's rate, so B's curve is drawn on A's axis.
    spec.xMax = sampleRate / 2.0;
    spec.yMin = -180.0;
    spec.yMax = 6.0;
    // The level axis stays at -180 to 6 dBFS whatever the curves hold.
    spec.autoY = false;
    spec.addSeries (spectrumName ("A", a), a.displayHz, a.displayDb, seriesColour (0), false, 1.4f);
    if (b != nullptr)
        spec.addSeries (spectrumName ("B", *b), b->displayHz, b->displayDb, seriesColour (1), false, 1.2f);
    return { spec, "sine_" + legalFileName (tickLabel (freqHz)) + "_" + signedNumberText (levelDb), "Output spectrum" };
}

// Works on its own copy and returns it. With no fundamental, the dB figures measured against it
// become noLevelDb, while THD in both units, the THD+N percentage and the harmonics become NaN.
// noiseFloorDb is kept, being a level in dBFS and not a ratio to the fundamental. The aliased,
// under-floor and no-harmonic marks also stay as measured, so thdText still goes by them.
trelka::SineAnalysis reportedSine (trelka::SineAnalysis analysis)
{
    constexpr auto none = std::numeric_limits<double>::quiet_NaN();
    if (trelka::isNoLevel (analysis.fundamentalDb))
    {
        for (auto* db : { &analysis.gainDb, &analysis.thdnDb, &analysis.worstSpurDb, &analysis.noiseDb })
            *db = trelka::noLevelDb;
        // No harmonic relative to no fundamental: not measured, not the float noise.
        analysis.thdDb = analysis.thdPercent = analysis.thdnPercent = none;
        for (auto& harmonic : analysis.harmonics)
            harmonic.relativeDb = none;
    }
    // Runs after the block above on purpose: a spur level just set to noLevelDb is caught here
    // too, and its frequency goes with it. A frequency without a level would point at nothing.
    if (! std::isfinite (analysis.worstSpurDb) || trelka::isNoLevel (analysis.worstSpurDb))
        analysis.worstSpurHz = none;
    return analysis;
}

juce::StringArray sineTableRow (const juce::String& label, const trelka::SineAnalysis& analysis)
{
    // The cells follow the header in sineSummaryTable, which has to change along with them. The
    // spur cell needs both a finite frequency and a real level, else it reads "n/a"; the frequency
    // is the one reportedSine sets to NaN.
    return { label,
             numberText (analysis.fundamentalDb, 2),
             numberText (analysis.gainDb, 2),
             thdText (analysis, percentText (analysis.thdPercent)),
             thdText (analysis, numberText (analysis.thdDb, 1)),
             numberText (analysis.thdnDb, 1),
             std::isfinite (analysis.worstSpurHz) && ! trelka::isNoLevel (analysis.worstSpurDb) ? numberText (analysis.worstSpurDb, 1) + " @ " + tickLabel (analysis.worstSpurHz)
                                                   : juce::String ("n/a"),
             numberText (analysis.noiseFloorDb, 1) };
}

SectionTable sineSummaryTable (const trelka::SineAnalysis& a, const trelka::SineAnalysis* b)
{
    SectionTable table { { "", "out dBFS", "gain dB", "THD %", "THD dB", "THD+N dB", "worst spur dBc", "floor dBFS" },
                         { sineTableRow ("A", a) } };
    if (b != nullptr)
        table.rows.push_back (sineTableRow ("B", *b));
    return table;
}

SectionTable sineHarmonicsTable (const trelka::SineAnalysis& a, const trelka::SineAnalysis* b)
{
    SectionTable table { { "order", "Hz", "A dBc" }, {} };
    if (b != nullptr)
        table.header.add ("B dBc");
    // A decides the rows: if A holds five harmonics there are five, even when B holds more. B's
    // are paired by position in the list, not by their order number, and a row B cannot fill ends
    // one cell short.
    for (size_t i = 0; i < juce::jmin (harmonicRows, a.harmonics.size()); ++i)
    {
        const auto& harmonic = a.harmonics[i];
        // The floor is passed on only for a harmonic that lies under it; noLevelDb stands for no
        // floor to mention.
        const auto text = [] (const trelka::Harmonic& h)
        { return distortionReadingText (h.relativeDb, h.aliased, h.underFloor ? h.floorDb : trelka::noLevelDb, 1); };
        juce::StringArray row { "H" + juce::String (harmonic.order), tickLabel (harmonic.hz), text (harmonic) };
        if (b != nullptr && i < b->harmonics.size())
            row.add (text (b->harmonics[i]));
        table.rows.push_back (row);
    }
    return table;
}

juce::var sineToJson (const trelka::SineAnalysis& analysis)
{
    juce::Array<juce::var> harmonics;
    for (const auto& harmonic : analysis.harmonics)
        harmonics.add (makeJsonObject ({ { "order", harmonic.order },
                                         { "freq", harmonic.hz },
                                         { "dbc", harmonicToJson (harmonic) },
                                         { "floorDbc", harmonic.underFloor ? toJsonNumber (harmonic.floorDb) : juce::var() } }));
    // A THD that folded lines reach, that lies under the analysis' floor, the float noise or of no
    // harmonic is no figure of the plug-in's.
    const auto thdShown = ! analysis.thdAliased && ! analysis.thdUnderFloor && ! analysis.thdNoHarmonic && ! thdIsFloatNoise (analysis);
    // A THD under the floor moves to another key: with thdDb at -130 and thdUnderFloor set,
    // "thdDb" and "thdPercent" are null and "thdFloorDb" is -130. Two similar fields also go to
    // different keys: noiseDb, relative to the fundamental, is "nonHarmonicDbc", and noiseFloorDb
    // is "noiseFloorDbfs".
    return makeJsonObject ({
        { "freq", analysis.freqHz },
        { "levelDb", analysis.levelDb },
        { "outDbfs", toJsonNumber (analysis.fundamentalDb) },
        { "gainDb", toJsonNumber (analysis.gainDb) },
        { "thdPercent", thdShown ? toJsonNumber (analysis.thdPercent) : juce::var() },
        { "thdDb", thdShown ? toJsonNumber (analysis.thdDb) : juce::var() },
        { "thdFloorDb", analysis.thdUnderFloor ? toJsonNumber (analysis.thdDb) : juce::var() },
        { "noHarmonicUnderNyquist", analysis.thdNoHarmonic },
        { "thdnDb", toJsonNumber (analysis.thdnDb) },
        { "worstSpurDbc", toJsonNumber (analysis.worstSpurDb) },
        { "worstSpurFreq", toJsonNumber (analysis.worstSpurHz) },
        { "nonHarmonicDbc", toJsonNumber (analysis.noiseDb) },
        { "noiseFloorDbfs", toJsonNumber (analysis.noiseFloorDb) },
        { "harmonics", harmonics },
        { "floatNoiseDb", trelka::floatNoiseDb },
    });
}

void ReportWriter::writeSineSpectrum (trelka::Device& deviceA, trelka::Device* deviceB, double freqHz, double levelDb)
{
    section (sineSectionTitle (freqHz, levelDb));
    // One settings object serves both devices, so A and B are analysed alike. At 48000 Hz an FFT
    // of 65536 samples spans about 1.37 s and puts its bins about 0.73 Hz apart.
    trelka::SineSettings settings;
    settings.freqHz = freqHz;
    settings.levelDb = levelDb;
    settings.settleSeconds = 0.5;
    settings.fftSize = 65536;
    settings.maxHarmonic = 400;
    settings.kaiserBeta = 20.0;

    const auto a = reportedSine (trelka::measureSine (deviceA, settings, channel));
    std::optional<trelka::SineAnalysis> b;
    if (deviceB != nullptr)
        b = reportedSine (trelka::measureSine (*deviceB, settings, channel));
    // Points into the local `b`, which lives until the function ends; null means there is no
    // second device, and "B" is then null in the JSON.
    const auto* resultB = b ? &*b : nullptr;

    lineChart (sineChart (freqHz, levelDb, deviceA.sampleRate(), a, resultB, subtitle (deviceA, deviceB)));
    table (sineSummaryTable (a, resultB));
    table (sineHarmonicsTable (a, resultB));
    json->setProperty ("sine", makeJsonObject ({ { "A", sineToJson (a) },
                                                 { "B", resultB != nullptr ? sineToJson (*resultB) : juce::var() } }));
}
} // namespace trelka::plugin
