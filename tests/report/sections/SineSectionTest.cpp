#include "SectionBench.h"

#include "engine/IdentityDevice.h"
#include "report/ChartAxes.h"
#include "report/SineSection.h"
#include "tests/engine/ShapingDevices.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace trelka::plugin;
using trelka::test::SectionBench;

TEST (SineSection, TitleFileTablesAndResults)
{
    struct Case
    {
        double hz, levelDb;
        bool withB;
        const char* title;
        const char* png;
        int harmonicRows;
        juce::StringArray harmonicsHeader;
    };
    const Case cases[] = {
        { 1000.0, -6.0, true, "Sine 1kHz at -6 dBFS", "sine_1k_m6.png", 9, { "order", "Hz", "A dBc", "B dBc" } },
        { 31.5, 0.0, false, "Sine 31.5Hz at 0 dBFS", "sine_31.5_p0.png", 9, { "order", "Hz", "A dBc" } },
        { 997.0, -12.0, false, "Sine 997Hz at -12 dBFS", "sine_997_m12.png", 9, { "order", "Hz", "A dBc" } },
        // Twice 15 kHz lies above half the rate: no harmonic to list.
        { 15000.0, -6.0, false, "Sine 15kHz at -6 dBFS", "sine_15k_m6.png", 0, { "order", "Hz", "A dBc" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.title);
        SectionBench bench;
        // A wire and a gain of +6 dB (twice the amplitude).
        trelka::IdentityDevice a (48000.0, 512);
        trelka::test::ShaperDevice b (48000.0, [] (double x, int, int) { return 2.0 * x; });
        const auto console = bench.write ([&] (ReportWriter& w) { w.writeSineSpectrum (a, c.withB ? &b : nullptr, c.hz, c.levelDb); });

        EXPECT_EQ (bench.headings(), juce::StringArray ({ c.title }));
        EXPECT_EQ (console[1], "== " + juce::String (c.title));
        EXPECT_EQ (bench.figures(), juce::StringArray ({ c.png }));
        EXPECT_EQ (bench.pngs(), juce::StringArray ({ c.png }));
        EXPECT_EQ (bench.captions(), juce::StringArray ({ "Output spectrum" }));

        const auto tables = bench.tables();
        ASSERT_EQ (tables.size(), 2u);
        EXPECT_EQ (tables[0].header, juce::StringArray ({ "", "out dBFS", "gain dB", "THD %", "THD dB", "THD+N dB", "worst spur dBc", "floor dBFS" }));
        ASSERT_EQ (tables[0].rows.size(), c.withB ? 2u : 1u);
        EXPECT_EQ (tables[0].rows[0][0], "A");
        EXPECT_NEAR (tables[0].rows[0][2].getDoubleValue(), 0.0, 0.005); // a wire
        // whose harmonics are the float noise of the render, in both THD cells and in results.json;
        // with no harmonic under Nyquist there is no THD at all, which is said.
        const juce::String thd = c.harmonicRows > 0 ? "float noise" : "no harmonic under Nyquist";
        EXPECT_EQ (tables[0].rows[0][3], thd);
        EXPECT_EQ (tables[0].rows[0][4], thd);
        if (c.withB)
            EXPECT_NEAR (tables[0].rows[1][2].getDoubleValue(), 6.02, 0.005); // 20 log10 2

        EXPECT_EQ (tables[1].header, c.harmonicsHeader);
        ASSERT_EQ (tables[1].rows.size(), static_cast<size_t> (c.harmonicRows));
        for (int i = 0; i < c.harmonicRows; ++i)
        {
            EXPECT_EQ (tables[1].rows[static_cast<size_t> (i)][0], "H" + juce::String (i + 2)); // H2 to H10
            EXPECT_EQ (tables[1].rows[static_cast<size_t> (i)][1], tickLabel ((i + 2) * c.hz));
            EXPECT_EQ (tables[1].rows[static_cast<size_t> (i)].size(), c.harmonicsHeader.size());
            EXPECT_EQ (tables[1].rows[static_cast<size_t> (i)][2], "float noise");
        }
        // The console prints both tables, the second one's header alone when it has no rows.
        EXPECT_EQ (console.size(), 2 + 1 + static_cast<int> (tables[0].rows.size()) + 1 + c.harmonicRows);

        const auto sine = bench.json ("sine");
        EXPECT_EQ (trelka::test::jsonKeys (sine["A"]),
                   juce::StringArray ({ "freq", "levelDb", "outDbfs", "gainDb", "thdPercent", "thdDb", "thdFloorDb", "noHarmonicUnderNyquist",
                                        "thdnDb", "worstSpurDbc", "worstSpurFreq", "nonHarmonicDbc", "noiseFloorDbfs", "harmonics",
                                        "floatNoiseDb" }));
        EXPECT_EQ (static_cast<double> (sine["A"]["freq"]), c.hz);
        EXPECT_EQ (static_cast<double> (sine["A"]["levelDb"]), c.levelDb);
        EXPECT_NEAR (static_cast<double> (sine["A"]["outDbfs"]), c.levelDb, 0.01);
        EXPECT_TRUE (sine["A"]["thdDb"].isVoid());
        EXPECT_TRUE (sine["A"]["thdPercent"].isVoid());
        EXPECT_EQ (static_cast<bool> (sine["A"]["noHarmonicUnderNyquist"]), c.harmonicRows == 0);
        EXPECT_EQ (static_cast<double> (sine["A"]["floatNoiseDb"]), -150.0);
        EXPECT_EQ (sine["B"].isVoid(), ! c.withB);
        if (c.harmonicRows > 0)
        {
            const auto& second = sine["A"]["harmonics"][0];
            EXPECT_EQ (trelka::test::jsonKeys (second), juce::StringArray ({ "order", "freq", "dbc", "floorDbc" }));
            EXPECT_TRUE (second["order"].isInt());
            EXPECT_EQ (static_cast<int> (second["order"]), 2);
            EXPECT_EQ (static_cast<double> (second["freq"]), 2.0 * c.hz);
            EXPECT_TRUE (second["dbc"].isVoid());
        }
    }
}

TEST (SineSection, SpectrumRunsToHalfOfARate)
{
    trelka::SineAnalysis a, b;
    a.thdDb = -96.04;
    a.worstSpurDb = -120.0;
    struct Case
    {
        double rate;
        const trelka::SineAnalysis* b;
        juce::StringArray names;
    };
    const Case cases[] = {
        { 44100.0, nullptr, { "A  THD -96.0 dB, worst spur -120.0 dBc" } },
        { 48000.0, &b, { "A  THD -96.0 dB, worst spur -120.0 dBc", "B  THD n/a dB, worst spur n/a dBc" } },
    };
    for (const auto& c : cases)
    {
        const auto chart = sineChart (1000.0, -6.0, c.rate, a, c.b, "S");
        EXPECT_EQ (chart.spec.title, "Spectrum of a 1kHz sine at -6 dBFS");
        EXPECT_EQ (chart.spec.xMin, 10.0);
        EXPECT_EQ (chart.spec.xMax, c.rate / 2.0);
        EXPECT_FALSE (chart.spec.autoY);
        juce::StringArray names;
        for (const auto& series : chart.spec.series)
            names.add (series.name);
        EXPECT_EQ (names, c.names);

        // The last labelled tick of the axis is 20k.
        double lastLabel = 0.0;
        for (const auto& tick : logTicks (chart.spec.xMin, chart.spec.xMax))
            if (tick.labelled)
                lastLabel = tick.value;
        EXPECT_EQ (lastLabel, 20000.0);
    }
}

TEST (SineSection, TablesOfResultsAnalysedOrNot)
{
    // The engine's defaults: nothing analysed, so no line at 0 Hz; as the report gives them, no
    // gain or THD of no output either.
    EXPECT_EQ (sineTableRow ("A", {}), juce::StringArray ({ "A", "n/a", "0.00", "0", "n/a", "n/a", "n/a", "n/a" }));
    EXPECT_EQ (sineTableRow ("A", reportedSine ({})), juce::StringArray ({ "A", "n/a", "n/a", "n/a", "n/a", "n/a", "n/a", "n/a" }));

    trelka::SineAnalysis a, b;
    a.fundamentalDb = -12.004;
    a.gainDb = -0.004;
    a.thdPercent = 0.0012345;
    a.thdDb = -98.17;
    a.thdnDb = -95.01;
    a.worstSpurDb = -121.46;
    a.worstSpurHz = 1250.0;
    a.noiseFloorDb = -160.0;
    EXPECT_EQ (sineTableRow ("B", a), juce::StringArray ({ "B", "-12.00", "0.00", "0.0012", "-98.2", "-95.0", "-121.5 @ 1.3k", "-160.0" }));

    // Twelve harmonics of A, two of B: nine rows, B's cell only where B has a harmonic at that
    // position.
    for (int order = 2; order <= 13; ++order)
        a.harmonics.push_back ({ order, 1000.0 * order, -100.0 - order, -112.0 - order });
    b.harmonics = { { 3, 3000.0, -50.0, -56.0 }, { 5, 5000.0, -70.0, -76.0 } };
    const auto table = sineHarmonicsTable (a, &b);
    ASSERT_EQ (table.rows.size(), 9u);
    EXPECT_EQ (table.rows[0], juce::StringArray ({ "H2", "2k", "-102.0", "-50.0" }));
    EXPECT_EQ (table.rows[1], juce::StringArray ({ "H3", "3k", "-103.0", "-70.0" }));
    EXPECT_EQ (table.rows[2], juce::StringArray ({ "H4", "4k", "-104.0" }));
    EXPECT_EQ (table.rows[8], juce::StringArray ({ "H10", "10k", "-110.0" }));

    // A bit-exact path's THD and harmonics beside its fundamental are the float noise of the
    // render: so say the table, the chart and results.json; a THD+N is a figure still.
    trelka::SineAnalysis exact;
    exact.fundamentalDb = -12.0;
    exact.thdPercent = 4.6e-13;
    exact.thdDb = -286.8;
    exact.thdnDb = -149.9;
    exact.harmonics = { { 2, 2000.0, -296.9, -308.9 }, { 3, 3000.0, -140.0, -152.0 } };
    EXPECT_EQ (sineTableRow ("A", exact), juce::StringArray ({ "A", "-12.00", "0.00", "float noise", "float noise", "-149.9", "n/a", "n/a" }));
    EXPECT_EQ (sineHarmonicsTable (exact, nullptr).rows[0][2], "float noise");
    EXPECT_EQ (sineHarmonicsTable (exact, nullptr).rows[1][2], "-140.0");
    EXPECT_EQ (sineChart (1000.0, -12.0, 48000.0, exact, nullptr, "S").spec.series[0].name, "A  THD float noise, worst spur n/a dBc");
    const auto exactJson = sineToJson (exact);
    EXPECT_TRUE (exactJson["thdDb"].isVoid());
    EXPECT_TRUE (exactJson["thdPercent"].isVoid());
    EXPECT_TRUE (exactJson["harmonics"][0]["dbc"].isVoid());
    EXPECT_EQ (static_cast<double> (exactJson["harmonics"][1]["dbc"]), -140.0);
    EXPECT_NEAR (static_cast<double> (exactJson["thdnDb"]), -149.9, 1e-9);

    // -300 stays a number in the JSON for a level; non-finite values are null.
    trelka::SineAnalysis none;
    none.thdnDb = std::nan ("");
    const auto json = sineToJson (none);
    EXPECT_EQ (static_cast<double> (json["outDbfs"]), -300.0);
    EXPECT_TRUE (json["thdnDb"].isVoid());
    EXPECT_EQ (json["harmonics"].size(), 0);
}
} // namespace
