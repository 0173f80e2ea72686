/*
 * Checks the aliasing section from two sides. The first test has a ReportWriter write it for
 * identity devices at two rates, then reads back the page, the images, the console lines and
 * results.json through a SectionBench. The second hands made-up measurements straight to the
 * functions that build the spectrogram, the chart and the table, so that each title and cell is
 * known beforehand.
 */
#include "SectionBench.h"

#include "engine/IdentityDevice.h"
#include "report/AliasingSection.h"

#include <gtest/gtest.h>

namespace
{
using namespace trelka::plugin;
using trelka::test::SectionBench;

// The twelve sines below 0.48 of the rate (all at 48 kHz, ten at 32 kHz), the sweep to 0.475 of
// it, B's spectrogram and columns only with B.
TEST (AliasingSection, ProbesAndSweepFollowTheRate)
{
    struct Case
    {
        double rate;
        bool withB;
        juce::StringArray figures, captions, header;
        size_t probes;
    };
    // At 48 kHz the limit for the sines is 0.48 x 48000 = 23040 Hz, above all twelve; at 32 kHz it
    // is 15360 Hz, so the sine at about 15 kHz stays and those at about 17 and 19 kHz drop out.
    // The sweeps end at 0.475 of the rate, 22800 and 15200 Hz.
    const Case cases[] = {
        { 48000.0, true, { "alias_spectrogram_A.png", "alias_spectrogram_B.png", "alias_probes.png" },
          { "Spectrogram of a 20 Hz - 22.8kHz sweep (A)", "Spectrogram of the sweep (B)",
            "Worst line that is not a harmonic (aliasing, noise), per sine frequency" },
          { "sine Hz", "A worst dBc", "A at Hz", "A total dBc", "B worst dBc", "B at Hz" }, 12 },
        { 32000.0, false, { "alias_spectrogram_A.png", "alias_probes.png" },
          { "Spectrogram of a 20 Hz - 15.2kHz sweep (A)", "Worst line that is not a harmonic (aliasing, noise), per sine frequency" },
          { "sine Hz", "A worst dBc", "A at Hz", "A total dBc" }, 10 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        SectionBench bench;
        trelka::IdentityDevice a (c.rate, 512), b (c.rate, 512);
        const auto console = bench.write ([&] (ReportWriter& w) { w.writeAliasing (a, c.withB ? &b : nullptr, -6.0, 1.0); });

        EXPECT_EQ (bench.headings(), juce::StringArray ({ "Aliasing" }));
        EXPECT_EQ (bench.figures(), c.figures);
        EXPECT_EQ (bench.captions(), c.captions);
        EXPECT_EQ (bench.pngs().size(), c.figures.size());

        const auto tables = bench.tables();
        ASSERT_EQ (tables.size(), 1u);
        EXPECT_EQ (tables[0].header, c.header);
        ASSERT_EQ (tables[0].rows.size(), c.probes);
        // 997 Hz is below the thousands; the others are not whole thousands, so one decimal.
        const juce::StringArray probes { "997", "2.0k", "3.0k", "5.0k", "7.0k", "8.0k", "10.0k", "12.0k", "14.0k", "15.0k", "17.0k", "19.0k" };
        for (size_t i = 0; i < c.probes; ++i)
        {
            EXPECT_EQ (tables[0].rows[i][0], probes[static_cast<int> (i)]);
            // A and B run at the same rate and so get the same sines, which is why each row is
            // filled to the header's width.
            EXPECT_EQ (tables[0].rows[i].size(), c.header.size());
        }
        // One line for each sine and three that depend neither on the rate nor on B: 15 lines at
        // 48 kHz, 13 at 32 kHz.
        EXPECT_EQ (console.size(), 2 + 1 + static_cast<int> (c.probes));

        const auto alias = bench.json ("alias");
        // The key for B is there without B too, holding null, so a reader of results.json finds
        // the same keys in either case.
        EXPECT_EQ (trelka::test::jsonKeys (alias), juce::StringArray ({ "levelDb", "A", "B" }));
        EXPECT_EQ (static_cast<double> (alias["levelDb"]), -6.0);
        EXPECT_EQ (trelka::test::jsonKeys (alias["A"]), juce::StringArray ({ "probeFreq", "worstSpurDbc", "worstSpurAt", "nonHarmonicDbc" }));
        // The four lists run in parallel, with one entry for each sine.
        for (const auto* key : { "probeFreq", "worstSpurDbc", "worstSpurAt", "nonHarmonicDbc" })
            EXPECT_EQ (alias["A"][key].size(), static_cast<int> (c.probes)) << key;
        // results.json keeps the exact frequency that the table rounds to "2.0k".
        EXPECT_EQ (static_cast<double> (alias["A"]["probeFreq"][1]), 1999.0);
        EXPECT_EQ (alias["B"].isVoid(), ! c.withB);
    }
}

TEST (AliasingSection, ChartsNameTheLevelWithoutDecimals)
{
    // Two sines with values that all differ, so a cell filled from the wrong list would show.
    trelka::Aliasing a;
    a.frames = { { -200.0f, -10.0f } };
    a.seconds = 8.2;
    a.nyquistHz = 24000.0;
    a.lineHz = { 997.0, 1999.0 };
    a.lineWorstDb = { -120.0, -130.0 };
    a.lineWorstHz = { 5000.0, 7000.0 };
    a.lineTotalDb = { -110.0, -115.0 };

    const auto spectrogram = aliasSpectrogramSpec (-6.0, a, "A", "Gain");
    EXPECT_EQ (spectrogram.title, "Swept sine at -6 dBFS, A");
    EXPECT_EQ (spectrogram.subtitle, "Gain   |   lines falling from the top are aliasing");
    EXPECT_EQ (spectrogram.xEnd, 8.2);
    EXPECT_EQ (spectrogram.yHigh, 24000.0);
    // The range is fixed and not taken from the frames, whose values here are -200 and -10 dB; the
    // frames themselves are passed on unclipped.
    EXPECT_EQ (spectrogram.floorDb, -150.0f);
    EXPECT_EQ (spectrogram.topDb, 0.0f);
    EXPECT_EQ (spectrogram.unit, "dBFS");
    EXPECT_EQ (spectrogram.frames, a.frames);

    struct Case
    {
        const trelka::Aliasing* b;
        juce::StringArray names;
    };
    // A stands in for B in the second case, since only the names and order of the series are
    // compared.
    const Case cases[] = {
        { nullptr, { "A worst line", "A all non-harmonic" } },
        { &a, { "A worst line", "A all non-harmonic", "B worst line", "B all non-harmonic" } },
    };
    for (const auto& c : cases)
    {
        const auto chart = aliasProbesChart (-6.0, a, c.b, "S");
        EXPECT_EQ (chart.spec.title, "Worst non-harmonic line of a sine at -6 dBFS");
        // The axis is fixed as well: it runs from 900 to 20000 Hz although the sines here end at
        // 1999 Hz.
        EXPECT_EQ (chart.spec.xMin, 900.0);
        EXPECT_EQ (chart.spec.xMax, 20000.0);
        juce::StringArray names;
        for (const auto& series : chart.spec.series)
        {
            names.add (series.name);
            EXPECT_TRUE (series.markers);
        }
        EXPECT_EQ (names, c.names);
    }

    // B with fewer sines than A: A's later rows have no B cells.
    trelka::Aliasing b;
    b.lineHz = { 997.0 };
    b.lineWorstDb = { -90.0 };
    b.lineWorstHz = { 12000.0 };
    b.lineTotalDb = { -80.0 };
    const auto table = aliasTable (a, &b);
    ASSERT_EQ (table.rows.size(), 2u);
    // The sine's own frequency keeps a decimal above a thousand, while the frequency of the worst
    // line drops it when whole: 5000 gives "5k". B adds two cells, its worst line and where that
    // lies; its total of -80 dB is not in the table.
    EXPECT_EQ (table.rows[0], juce::StringArray ({ "997", "-120.0", "5k", "-110.0", "-90.0", "12k" }));
    // The row simply ends after A's four cells; it is not padded with empty ones.
    EXPECT_EQ (table.rows[1], juce::StringArray ({ "2.0k", "-130.0", "7k", "-115.0" }));
}
} // namespace
