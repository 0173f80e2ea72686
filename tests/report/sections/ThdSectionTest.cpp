/*
 * Checks the THD part of a report on devices whose distortion is known beforehand. The first test
 * drives ReportWriter through a SectionBench, which gathers the console lines, page parts, PNG
 * files and JSON of a run, so that one pair of sweeps is checked in each form it is written in.
 * The other two tests call the chart, JSON and table builders directly, with small sweeps. Device
 * B is optional, and a null pointer stands for its absence.
 */
#include "SectionBench.h"

#include "engine/IdentityDevice.h"
#include "report/ThdSection.h"
#include "tests/engine/ShapingDevices.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace trelka::plugin;
using trelka::test::SectionBench;
using trelka::test::jsonNumbers;

// Keeps the order of spec.series, so comparing with this list also checks the order in which the
// curves were added.
juce::StringArray seriesNames (const PlotSpec& spec)
{
    juce::StringArray names;
    for (const auto& series : spec.series)
        names.add (series.name);
    return names;
}

// Third octaves from 20 Hz up to 20 kHz or 0.45 of the rate, each played 0.213 % higher; nine
// rows of the 25 levels, every third one.
TEST (ThdSection, SweepsFrequencyAndLevel)
{
    struct Case
    {
        double rate;
        bool withB;
        // 0.45 of 48000 is 21600 Hz, so all 31 nominal frequencies up to 20 kHz fit; 0.45 of 44100
        // is 19845 Hz, which drops 20 kHz and leaves 30, ending at 16 kHz.
        size_t points;
        double lastHz; // nominal
        juce::StringArray header;
    };
    const Case cases[] = {
        { 48000.0, true, 31, 20000.0, { "dBFS", "A gain", "A H2", "A H3", "A THD", "B gain", "B THD" } },
        { 44100.0, false, 30, 16000.0, { "dBFS", "A gain", "A H2", "A H3", "A THD" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        SectionBench bench;
        // A cubic shaper, so that there is a third harmonic to read: x + a x^3 of a sine of peak
        // A gives a third harmonic of a A^3 / 4 on a fundamental of A + 3 a A^3 / 4; with a = 0.01
        // at A = 1 that is 0.0025 / 1.0075, -52.1 dB.
        trelka::test::ShaperDevice a (c.rate, [] (double x, int, int) { return x + 0.01 * x * x * x; });
        trelka::IdentityDevice b (c.rate, 512);
        const auto console = bench.write ([&] (ReportWriter& w) { w.writeThd (a, c.withB ? &b : nullptr, -12.0, 997.0); });

        EXPECT_EQ (bench.headings(), juce::StringArray ({ "THD, stepped sines" }));
        EXPECT_EQ (bench.figures(), juce::StringArray ({ "thd_vs_frequency.png", "thd_vs_level.png", "gain_vs_level.png" }));
        EXPECT_EQ (bench.captions(), juce::StringArray ({ "THD, H2, H3 and the worst non-harmonic line against frequency",
                                                          "THD, H2 and H3 against input level", "Gain of the fundamental against input level" }));
        EXPECT_EQ (bench.pngs().size(), 3);

        const auto tables = bench.tables();
        ASSERT_EQ (tables.size(), 1u);
        EXPECT_EQ (tables[0].header, c.header);
        // The 25 levels rise from -48 to 0 in steps of 2 dB, so every third one is 6 dB from the
        // last: points 0, 3 and so on to 24.
        const juce::StringArray levels { "-48", "-42", "-36", "-30", "-24", "-18", "-12", "-6", "0" };
        ASSERT_EQ (tables[0].rows.size(), 9u);
        for (size_t i = 0; i < 9; ++i)
        {
            EXPECT_EQ (tables[0].rows[i][0], levels[static_cast<int> (i)]);
            EXPECT_EQ (tables[0].rows[i].size(), c.header.size());
        }
        // Column 3 is "A H3" in both headers, as B's columns come after A's.
        EXPECT_EQ (tables[0].rows[8][3], "-52.1"); // H3 at 0 dBFS
        // A blank line and the heading, then the table's header line and its nine rows.
        EXPECT_EQ (console.size(), 2 + 10);

        const auto thd = bench.json ("thd");
        if (c.withB)
        {
            // B, a wire: its THD is the float noise of the render in the table, null in results.json.
            for (const auto& row : tables[0].rows)
                EXPECT_EQ (row[6], "float noise");
            // A null in the JSON comes back from jsonNumbers as NaN.
            for (const auto db : jsonNumbers (thd["vsLevel"]["B"]["thdDb"]))
                EXPECT_TRUE (std::isnan (db)) << db;
        }
        EXPECT_EQ (trelka::test::jsonKeys (thd), juce::StringArray ({ "vsFrequency", "vsLevel" }));
        const auto& againstFrequency = thd["vsFrequency"]["A"];
        EXPECT_EQ (trelka::test::jsonKeys (againstFrequency),
                   juce::StringArray ({ "x", "thdDb", "thdFloorDb", "noHarmonicUnderNyquist", "gainDb", "harmonicDbc", "foldedDbc", "floorDbc",
                                        "worstSpurDbc", "nonHarmonicDbc", "floatNoiseDb" }));
        const auto x = jsonNumbers (againstFrequency["x"]);
        ASSERT_EQ (x.size(), c.points);
        // x holds the frequencies played, not the nominal ones: 20 x 1.00213 = 20.0426 Hz.
        EXPECT_NEAR (x.front(), 20.0426, 1e-9);
        EXPECT_NEAR (x.back(), c.lastHz * 1.00213, 1e-9);
        // The outer index is the harmonic and the inner one the frequency, so each row is as long
        // as x.
        ASSERT_EQ (againstFrequency["harmonicDbc"].size(), 4);
        EXPECT_EQ (jsonNumbers (againstFrequency["harmonicDbc"][3]).size(), c.points);
        EXPECT_EQ (jsonNumbers (thd["vsLevel"]["A"]["x"]), thdLevels());
        EXPECT_EQ (thd["vsFrequency"]["B"].isVoid(), ! c.withB);
        EXPECT_EQ (thd["vsLevel"]["B"].isVoid(), ! c.withB);
    }
}

TEST (ThdSection, ChartsDrawBOnlyWithB)
{
    trelka::IdentityDevice wire (48000.0, 512);
    // One sweep serves as both A and B below, since only titles, names and axes are compared, not
    // the curves.
    const auto sweep = trelka::measureThdAgainstLevel (wire, 1000.0, { -48.0, -24.0, 0.0 }, 0);
    struct Case
    {
        const trelka::ThdSweep* b;
        juce::StringArray frequency, level, gain;
    };
    // B adds its THD and harmonics after A's curves, but no worst non-harmonic curve.
    const Case cases[] = {
        { nullptr, { "A THD", "A H2", "A H3", "A worst non-harmonic" }, { "A THD", "A H2", "A H3" }, { "A" } },
        { &sweep, { "A THD", "A H2", "A H3", "A worst non-harmonic", "B THD", "B H2", "B H3" }, { "A THD", "A H2", "A H3", "B THD", "B H2", "B H3" },
          { "A", "B" } },
    };
    for (const auto& c : cases)
    {
        const auto frequency = thdFrequencyChart (-12.0, sweep, c.b, "S");
        EXPECT_EQ (frequency.spec.title, "THD against frequency at -12 dBFS (stepped sines)");
        EXPECT_EQ (seriesNames (frequency.spec), c.frequency);
        const auto charts = thdLevelCharts (1000.0, thdLevels(), sweep, c.b, "S");
        ASSERT_EQ (charts.size(), 2u);
        EXPECT_EQ (charts[0].spec.title, "THD against level at 1kHz");
        EXPECT_EQ (charts[1].spec.title, "Gain against level at 1kHz");
        EXPECT_EQ (seriesNames (charts[0].spec), c.level);
        EXPECT_EQ (seriesNames (charts[1].spec), c.gain);
        for (const auto& chart : charts)
        {
            // The levels are already in dB and not above zero, so a logarithmic axis could not
            // show them.
            EXPECT_FALSE (chart.spec.logX);
            EXPECT_EQ (chart.spec.xMin, -48.0);
            EXPECT_EQ (chart.spec.xMax, 0.0);
        }
    }
}

// A sweep without points still has its four harmonic rows; a B with fewer points leaves A's
// later rows without B cells.
TEST (ThdSection, ShortSweepsKeepTheirShape)
{
    const auto empty = thdSweepToJson ({});
    ASSERT_EQ (empty["harmonicDbc"].size(), 4);
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ (empty["harmonicDbc"][row].size(), 0);

    trelka::ThdSweep a, b;
    trelka::SineAnalysis point;
    // Only gain and THD are set; H2 and H3 keep their defaults, which the table shows as "n/a".
    point.gainDb = -6.0;
    point.thdDb = -90.0;
    for (int i = 0; i < 7; ++i)
        trelka::addThdPoint (a, -48.0 + 2.0 * i, point);
    trelka::addThdPoint (b, -48.0, point);
    const auto table = thdLevelTable (a, &b);
    ASSERT_EQ (table.rows.size(), 3u); // points 0, 3 and 6
    EXPECT_EQ (table.rows[0], juce::StringArray ({ "-48", "-6.00", "n/a", "n/a", "-90.0", "-6.00", "-90.0" }));
    // This is A's point 3, at -48 + 2 x 3 = -42 dB. B has only point 0, so the row ends after A's
    // five cells instead of being filled up to seven.
    EXPECT_EQ (table.rows[1], juce::StringArray ({ "-42", "-6.00", "n/a", "n/a", "-90.0" }));
    EXPECT_EQ (table.rows[2][0], "-36");
}
} // namespace
