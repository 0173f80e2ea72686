// What the report's sections make of the bench's own references, measured as the report measures
// them, against their closed forms: the response table and chart at the response's full
// resolution, a sine's line at its level, and no harmonic that is folded aliasing.

#include "tests/CombTheory.h"
#include "tests/NarrowFilterTheory.h"
#include "tests/ReferenceTwin.h"
#include "ShaperTheory.h"
#include "report/HarmonicsSection.h"
#include "report/IntermodulationSection.h"
#include "report/ResponseSection.h"
#include "report/SineSection.h"

#include <gtest/gtest.h>

namespace
{
using namespace trelka::plugin;
using trelka::test::ReferenceTwin;

trelka::FrequencyResponse measuredResponse (const juce::String& spec, int highestOrder, double rate = ReferenceTwin::rate)
{
    ReferenceTwin reference (spec, rate);
    return trelka::measureFrequencyResponse (*reference.device(), reportSweep (-18.0, 8.0, highestOrder), 0);
}

double degrees (std::complex<double> h)
{
    return std::arg (h) * 180.0 / juce::MathConstants<double>::pi;
}

TEST (ReportReadings, TheResponseTableReadsTheResponseAtItsFrequencies)
{
    // The comb's modes are 2 Hz wide every 199 Hz: a table read off a 600-point grid lands on
    // their slopes (1 kHz read 20.90 dB for 17.52). Every row is the comb's own 1 / (1 - g·z^-241).
    const auto comb = responseTable (measuredResponse ("comb:1:241", 1), nullptr);
    ASSERT_EQ (comb.rows.size(), frequencyGrid.size());
    for (size_t i = 0; i < frequencyGrid.size(); ++i)
    {
        const auto f = frequencyGrid[i];
        EXPECT_NEAR (comb.rows[i][1].getDoubleValue(), trelka::test::combGainDb (f), 0.2) << f << " Hz";
        EXPECT_NEAR (comb.rows[i][2].getDoubleValue(), degrees (trelka::test::combResponse (f)), 0.5) << f << " Hz";
    }

    // A bell of Q 10 is 100 Hz wide: at its centre exactly its gain, and no phase.
    const auto bell = responseTable (measuredResponse ("peak:1000:10:24", 1), nullptr);
    EXPECT_EQ (bell.rows[5], juce::StringArray ({ "1k", "24.00", "0.0" }));
}

// A notch and a resonance at the bottom of the band: the table's first row and results.json's
// first grid point, both at 20 Hz, read each filter's own level and phase, and results.json its
// group delay, at 44.1 and 48 kHz.
TEST (ReportReadings, ANarrowFeatureAtTheBottomReadsItsTheoryInTheTableAndResultsJson)
{
    for (const auto& filter : trelka::test::narrowFiltersAt20Hz)
        for (const auto rate : { 44100.0, 48000.0 })
        {
            SCOPED_TRACE (juce::String (filter.spec) + " at " + juce::String (rate) + " Hz");
            const auto theory = trelka::test::theoryAt (filter, rate, 20.0);

            const auto response = measuredResponse (filter.spec, 1, rate);
            const auto table = responseTable (response, nullptr);
            ASSERT_EQ (table.rows[0][0], "20");
            EXPECT_NEAR (table.rows[0][1].getDoubleValue(), theory.levelDb, 0.3);
            EXPECT_NEAR (table.rows[0][2].getDoubleValue(), theory.phaseDeg, 2.0);

            const auto json = responseToJson (response);
            ASSERT_EQ (static_cast<double> (json["freq"][0]), 20.0);
            EXPECT_NEAR (static_cast<double> (json["magnitudeDb"][0]), theory.levelDb, 0.3);
            EXPECT_NEAR (static_cast<double> (json["phaseDeg"][0]), theory.phaseDeg, 2.0);
            EXPECT_NEAR (static_cast<double> (json["groupDelayMs"][0]), theory.groupDelayMs, 0.02 * std::abs (theory.groupDelayMs));
        }
}

// The hard clip at 0.001 is odd: it makes no even harmonic and no second-order product. Where its
// folded lines (and its products of orders the tables do not read) reach one, the table says
// "aliased" instead of a figure and results.json holds null; where they lie so densely that they
// are the floor around it, "under" that floor, with the floor beside the null. Its third harmonic
// and its third-order products read as figures.
TEST (ReportReadings, WhatAFoldedLineReachesReadsAliased)
{
    ReferenceTwin clip ("clip:0.001");
    trelka::SineSettings settings; // the report's
    settings.freqHz = trelka::testSineHz;
    settings.levelDb = -12.0;
    const auto sine = trelka::measureSine (*clip.device(), settings, 0);
    const auto harmonics = sineHarmonicsTable (sine, nullptr);
    const auto second = harmonics.rows[0][2];
    EXPECT_TRUE (second == "aliased" || second.startsWith ("under -")) << second;
    EXPECT_EQ (harmonics.rows[1][2], juce::String (sine.harmonics[1].relativeDb, 1)); // H3
    const auto json = sineToJson (sine)["harmonics"][0];
    EXPECT_TRUE (json["dbc"].isVoid());
    EXPECT_EQ (second.startsWith ("under"), ! json["floorDbc"].isVoid());

    trelka::ImdSettings dfd;
    dfd.kind = "dfd";
    dfd.centreHz = trelka::testSineHz;
    const auto imd = trelka::measureIntermodulation (*clip.device(), dfd, 0);
    const auto rows = imdRows ("dfd", imd, nullptr);
    ASSERT_GE (rows.size(), 3u);
    EXPECT_EQ (rows[0][1], "80"); // f2 - f1
    EXPECT_EQ (rows[0][2], "aliased");
    EXPECT_NE (rows[1][2], "aliased"); // 2 f1 - f2
    EXPECT_TRUE (imdToJson (imd)["d2Db"].isVoid());
}

TEST (ReportReadings, TheResponseChartDrawsEveryModeOfTheCombAtItsTop)
{
    const auto charts = responseCharts (measuredResponse ("comb:1:241", 1), nullptr, {});
    const auto& series = charts[0].spec.series[0];
    const auto top = trelka::test::combGainDb (0.0); // 29.35 dB
    const auto spacing = 48000.0 / 241.0;
    for (int n = 1; n * spacing < 20000.0; ++n)
    {
        double drawn = -1000.0;
        for (size_t i = 0; i < series.xs.size(); ++i)
            if (std::abs (series.xs[i] - n * spacing) < 0.5 * spacing)
                drawn = std::max (drawn, series.ys[i]);
        EXPECT_NEAR (drawn, top - 0.45, 0.55) << "mode " << n; // from 1 dB under the top up to 0.1 above
    }
}

TEST (ReportReadings, ASinesLineIsDrawnAtItsLevel)
{
    const auto amplitude = std::pow (10.0, -12.0 / 20.0);
    struct Case { const char* spec; double lineDbfs; };
    const Case cases[] = {
        { "gain:0", -12.0 },
        { "tanh:20", 20.0 * std::log10 (trelka::test::shapeHarmonic ([] (double x) { return std::tanh (20.0 * x) / 20.0; }, amplitude, 1)) },
    };
    for (const auto& c : cases)
    {
        ReferenceTwin reference (c.spec);
        trelka::SineSettings settings; // the report's
        settings.freqHz = trelka::testSineHz;
        settings.levelDb = -12.0;
        const auto analysis = trelka::measureSine (*reference.device(), settings, 0);
        const auto chart = sineChart (trelka::testSineHz, -12.0, 48000.0, analysis, nullptr, {});
        const auto& series = chart.spec.series[0];
        double line = -1000.0;
        for (size_t i = 0; i < series.xs.size(); ++i)
            if (std::abs (series.xs[i] / trelka::testSineHz - 1.0) < 0.03)
                line = std::max (line, series.ys[i]);
        EXPECT_NEAR (line, c.lineDbfs, 0.5) << c.spec;
    }
}

TEST (ReportReadings, HarmonicsAndThdLeaveOutWhatAliasingMakes)
{
    // tanh:20 and clip:0.001 are odd: an even harmonic read off their sweep at -18 dBFS is a
    // product folded back from above Nyquist (tanh:20 read H2 -18.8 dBc at 8 kHz, and a THD of
    // that alone).
    for (const auto* spec : { "tanh:20", "clip:0.001" })
    {
        SCOPED_TRACE (spec);
        const auto a = measuredResponse (spec, 5);
        const auto charts = harmonicsLevelCharts (-18.0, a, nullptr, {});
        for (const auto& series : charts[0].spec.series)
            if (series.name == "H2" || series.name == "H4")
                for (const auto y : series.ys)
                    EXPECT_FALSE (y > -60.0) << series.name;
        const auto& notes = charts[0].spec.notes;
        // Where their windows hold more than the readings beside them, the even orders lie under
        // that floor, and the page says so too.
        std::vector<juce::String> expected { "x axis: fundamental frequency", "A: " + trelka::aliasingNote (a) };
        if (trelka::underFloorNote (a).isNotEmpty())
            expected.push_back ("A: " + trelka::underFloorNote (a));
        EXPECT_EQ (notes, expected);
        EXPECT_TRUE (trelka::aliasingNote (a).startsWith ("H2, ") && trelka::aliasingNote (a).contains ("H4")) << trelka::aliasingNote (a);

        // dBFS, Hz, H2, H3, H4, THD: the even cells are aliased, the float noise or far under their
        // odd neighbours, as read or as the floor they lie under (at 50 Hz tanh:20's H2 window holds
        // -66 dBc of the sweep's fade-in, which no fold makes: only its orders from the 630th up
        // land there).
        const auto farUnder = [] (const juce::String& cell)
        { return (cell.startsWith ("under ") ? cell.fromFirstOccurrenceOf ("under ", false, false) : cell).getDoubleValue() <= -60.0; };
        for (const auto& row : harmonicsTableRows (-18.0, a, nullptr))
            for (const auto cell : { row[2], row[4] })
                EXPECT_TRUE (cell == "aliased" || cell == "n/a" || cell == "float noise" || farUnder (cell)) << row.joinIntoString (" ");
        EXPECT_EQ (harmonicsTableRows (-18.0, a, nullptr).back(), juce::StringArray ({ "-18", "8k", "aliased", "n/a", "n/a", "aliased" }));
    }
}
} // namespace
