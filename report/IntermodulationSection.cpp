/*
 * Runs the intermodulation tests on A and, when present, B, and reports them as spectra, one
 * shared table and JSON. writeIntermodulation first goes through the two-tone kinds and then plays
 * a multitone; each result passes through the builders above it, which take measured values and
 * touch no device. A missing B travels as a null pointer, and the builders then leave out its
 * curve and its cell. Rows from all the tests collect in one list, so the table is written last.
 */
#include "report/IntermodulationSection.h"

#include "report/ChartAxes.h"
#include "report/ChartColours.h"
#include "report/ReportJson.h"
#include "report/ReportValues.h"
#include "report/ReportWriter.h"

#include <optional>

namespace trelka::plugin
{
namespace
{
// A spectrum from 10 Hz to half the rate on the fixed scale of the sine spectrum.
void spectrumAxes (PlotSpec& spec, double sampleRate)
{
    spec.xMin = 10.0;
    // Half the rate is the highest frequency a sampled signal can hold: at 48000 Hz the axis ends
    // at 24000 Hz.
    spec.xMax = sampleRate / 2.0;
    spec.yMin = -180.0;
    spec.yMax = 6.0;
    // Without this the limits set above would not be kept as a fixed scale.
    spec.autoY = false;
}

// The check for a missing level compares with the very word numberText gives for it, so the two
// must change together. An aliased or missing level takes the readingText path and shows no
// percentage.
juce::String levelWithPercent (double db, double percent, bool aliased = false)
{
    // A level not measured has no percentage either.
    if (aliased || numberText (db, 1) == "n/a")
        return readingText (numberText (db, 1), aliased);
    return numberText (db, 1) + " (" + percentText (percent) + " %)";
}

juce::String imdTitle (const juce::String& kind, const trelka::Intermodulation& a)
{
    if (kind == "smpte")
        return "SMPTE (60 Hz + 7 kHz, 4:1)";
    if (kind == "ccif")
        return "CCIF (19 + 20 kHz)";
    // Every kind other than the two above ends here. The tones are taken from the measurement, in
    // Hz, and shown in kHz: 10460 Hz reads as 10.46.
    return "DFD (" + numberText (a.f1Hz / 1000.0, 2) + " + " + numberText (a.f2Hz / 1000.0, 2) + " kHz, IEC 60268-3)";
}
} // namespace

// Each reading has its own aliasing flag, so d2 can be null while d3 keeps its level; the total's
// level and percentage share one flag. The tone frequencies are written in any case.
juce::var imdToJson (const trelka::Intermodulation& result)
{
    return makeJsonObject ({
        { "imdDb", result.imdAliased ? juce::var() : toJsonNumber (result.imdDb) },
        { "imdPercent", result.imdAliased ? juce::var() : toJsonNumber (result.imdPercent) },
        { "d2Db", result.d2Aliased ? juce::var() : toJsonNumber (result.d2Db) },
        { "d3Db", result.d3Aliased ? juce::var() : toJsonNumber (result.d3Db) },
        { "f1", result.f1Hz },
        { "f2", result.f2Hz },
    });
}

SectionChart imdChart (const juce::String& kind, double levelDb, double sampleRate, const trelka::Intermodulation& a,
                       const trelka::Intermodulation* b, const juce::String& subtitle)
{
    auto spec = makeFrequencyPlot (imdTitle (kind, a) + " at " + plainNumber (levelDb) + " dBFS", subtitle, "Level (dBFS, sine-equivalent)");
    spectrumAxes (spec, sampleRate);
    // Puts the total into the legend, marked when aliased, so that A and B can be compared without
    // the table.
    const auto total = [] (const trelka::Intermodulation& r) { return readingText (numberText (r.imdDb, 1) + " dB", r.imdAliased); };
    spec.addSeries ("A  IMD " + total (a), a.displayHz, a.displayDb, seriesColour (0), false, 1.4f);
    if (b != nullptr)
        spec.addSeries ("B  IMD " + total (*b), b->displayHz, b->displayDb, seriesColour (1), false, 1.2f);
    return { spec, "imd_" + kind, kind.toUpperCase() + " intermodulation spectrum" };
}

std::vector<juce::StringArray> imdRows (const juce::String& kind, const trelka::Intermodulation& a, const trelka::Intermodulation* b)
{
    const auto test = kind.toUpperCase();
    std::vector<juce::StringArray> rows;
    // Products are paired by position and not by frequency, and the row shows A's frequency. If A
    // has 5 products and B has 4, the fifth row has no B cell; products of B beyond A's count are
    // not listed.
    for (size_t i = 0; i < a.products.size(); ++i)
    {
        juce::StringArray row { test, tickLabel (a.products[i].hz), readingText (numberText (a.products[i].relativeDb, 1), a.products[i].aliased) };
        if (b != nullptr && i < b->products.size())
            row.add (readingText (numberText (b->products[i].relativeDb, 1), b->products[i].aliased));
        rows.push_back (row);
    }
    // Added even when the product list is empty, so each test has at least this row.
    juce::StringArray total { test, "total", levelWithPercent (a.imdDb, a.imdPercent, a.imdAliased) };
    if (b != nullptr)
        total.add (levelWithPercent (b->imdDb, b->imdPercent, b->imdAliased));
    rows.push_back (total);
    return rows;
}

SectionChart multitoneChart (double levelDb, double sampleRate, const trelka::MultitoneAnalysis& a,
                             const trelka::MultitoneAnalysis* b, const juce::String& subtitle)
{
    // The tone count and crest are read from A's analysis and stand for B too, since both devices
    // play the same multitone.
    auto spec = makeFrequencyPlot ("Multitone (" + juce::String (a.toneCount) + " tones, crest " + numberText (a.crestDb, 1) + " dB) at "
                                       + plainNumber (levelDb) + " dBFS peak",
                                   subtitle, "Level (dBFS, sine-equivalent)");
    spectrumAxes (spec, sampleRate);
    spec.addSeries ("A tones", a.toneHz, a.toneDb, seriesColour (0), false, 1.6f, true);
    // The same colour as A's tones but partly transparent, which keeps A's two series together and
    // still lets the tones stand out.
    spec.addSeries ("A between the tones " + numberText (a.tdnDb, 1) + " dB", a.displayHz, a.displayDb,
                    seriesColour (0).withAlpha (0.7f), false, 1.2f);
    if (b != nullptr)
        spec.addSeries ("B between the tones " + numberText (b->tdnDb, 1) + " dB", b->displayHz, b->displayDb, seriesColour (1), false, 1.2f);
    return { spec, "imd_multitone", "Multitone: distortion and noise between the tones" };
}

// Has the cells of an imdRows row, test, product and A with an optional B, because it goes into
// the same table.
juce::StringArray multitoneRow (const trelka::MultitoneAnalysis& a, const trelka::MultitoneAnalysis* b)
{
    juce::StringArray row { "MULTITONE", "between the tones", levelWithPercent (a.tdnDb, a.tdnPercent) };
    if (b != nullptr)
        row.add (levelWithPercent (b->tdnDb, b->tdnPercent));
    return row;
}

juce::StringArray imdTableHeader (bool withB)
{
    juce::StringArray header { "test", "product Hz", "A dB re tone" };
    if (withB)
        header.add ("B dB re tone");
    return header;
}

void ReportWriter::writeIntermodulation (trelka::Device& deviceA, trelka::Device* deviceB, double levelDb, double dfdCentreHz)
{
    section ("Intermodulation");
    // A's rate sets the axes of every chart here and the multitone for both devices, so B's
    // results fit them only when it runs at the same rate.
    const auto sampleRate = deviceA.sampleRate();
    const auto common = subtitle (deviceA, deviceB);
    // Held by a counted pointer while it is filled; the var made at the end shares the object and
    // keeps it alive in the JSON.
    auto results = juce::DynamicObject::Ptr (new juce::DynamicObject());
    std::vector<juce::StringArray> rows;

    for (const auto& kind : imdKinds)
    {
        trelka::ImdSettings settings;
        settings.kind = kind;
        settings.levelDb = levelDb;
        settings.centreHz = dfdCentreHz;
        settings.settleSeconds = 0.5;
        settings.analysisSeconds = 1.3;
        const auto a = trelka::measureIntermodulation (deviceA, settings, channel);
        std::optional<trelka::Intermodulation> b;
        if (deviceB != nullptr)
            b = trelka::measureIntermodulation (*deviceB, settings, channel);
        // The builders take a pointer with null for no B. It points into the optional of this pass
        // and must not be kept beyond it.
        const auto* resultB = b ? &*b : nullptr;

        lineChart (imdChart (kind, levelDb, sampleRate, a, resultB, common));
        for (auto& row : imdRows (kind, a, resultB))
            rows.push_back (std::move (row));
        results->setProperty (kind, makeJsonObject ({ { "A", imdToJson (a) },
                                                      { "B", resultB != nullptr ? imdToJson (*resultB) : juce::var() } }));
    }

    // Made once, before either measurement, so that A and B get the identical signal.
    const auto multitone = trelka::makeMultitone (sampleRate, 65536, 61, levelDb);
    const auto a = trelka::measureMultitone (deviceA, multitone, 0.5, channel);
    std::optional<trelka::MultitoneAnalysis> b;
    if (deviceB != nullptr)
        b = trelka::measureMultitone (*deviceB, multitone, 0.5, channel);
    const auto* resultB = b ? &*b : nullptr;

    lineChart (multitoneChart (levelDb, sampleRate, a, resultB, common));
    rows.push_back (multitoneRow (a, resultB));
    // Only A's object carries the number of tones, which holds for both; B's gives its level
    // alone, or null without B.
    results->setProperty ("multitone",
                          makeJsonObject ({ { "A", makeJsonObject ({ { "tdnDb", toJsonNumber (a.tdnDb) }, { "tones", a.toneCount } }) },
                                            { "B", resultB != nullptr ? makeJsonObject ({ { "tdnDb", toJsonNumber (resultB->tdnDb) } })
                                                                      : juce::var() } }));

    // The header gets its B column from the same condition that gave the rows their B cells.
    table (imdTableHeader (deviceB != nullptr), rows);
    json->setProperty ("imd", juce::var (results.get()));
}
} // namespace trelka::plugin
