/*
 * Checks the report's intermodulation section, which plays three two-tone tests (SMPTE, CCIF, DFD)
 * and a multitone through a device and reports the products. The first test runs the whole section
 * over identity devices in a SectionBench and reads back its figures, table, console and JSON. The
 * second builds charts from measured results to pin down their titles and series names. The third
 * fills result structures by hand and checks the text of the table rows, so its figures depend on
 * no measurement.
 */
#include "SectionBench.h"

#include "engine/IdentityDevice.h"
#include "report/IntermodulationSection.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace trelka::plugin;
using trelka::test::SectionBench;

TEST (IntermodulationSection, FourTestsFourChartsOneTable)
{
    struct Case
    {
        double rate;
        bool withB;
        double ccifLow; // CCIF's lower tone: 19 kHz, or 0.4 of a lower rate
        juce::StringArray header;
    };
    // At 32 kHz the upper CCIF tone of 20 kHz would lie above half the rate, 16 kHz, so the pair
    // moves down: 0.4 * 32000 = 12800 Hz, with its partner 1 kHz higher at 13800 Hz.
    const Case cases[] = {
        { 48000.0, true, 19000.0, { "test", "product Hz", "A dB re tone", "B dB re tone" } },
        { 32000.0, false, 12800.0, { "test", "product Hz", "A dB re tone" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        SectionBench bench;
        trelka::IdentityDevice a (c.rate, 512), b (c.rate, 512);
        const auto console = bench.write ([&] (ReportWriter& w) { w.writeIntermodulation (a, c.withB ? &b : nullptr, -6.0, 12000.0); });

        EXPECT_EQ (bench.headings(), juce::StringArray ({ "Intermodulation" }));
        EXPECT_EQ (bench.figures(), juce::StringArray ({ "imd_smpte.png", "imd_ccif.png", "imd_dfd.png", "imd_multitone.png" }));
        EXPECT_EQ (bench.captions(), juce::StringArray ({ "SMPTE intermodulation spectrum", "CCIF intermodulation spectrum",
                                                          "DFD intermodulation spectrum", "Multitone: distortion and noise between the tones" }));
        EXPECT_EQ (bench.pngs().size(), 4);

        const auto tables = bench.tables();
        ASSERT_EQ (tables.size(), 1u);
        EXPECT_EQ (tables[0].header, c.header);
        juce::StringArray totals;
        for (const auto& row : tables[0].rows)
        {
            EXPECT_EQ (row.size(), c.header.size());
            // Picks the summary rows out from among the product rows, which shows that the tests
            // come in a fixed order and that the multitone adds a single row, with no products
            // listed.
            if (row[1] == "total" || row[0] == "MULTITONE")
                totals.add (row[0] + " " + row[1]);
        }
        EXPECT_EQ (totals, juce::StringArray ({ "SMPTE total", "CCIF total", "DFD total", "MULTITONE between the tones" }));
        EXPECT_EQ (tables[0].rows.front()[0], "SMPTE");
        // Two lines open the section, one is the table's header and one goes to each row. The
        // exact count leaves no room for another line, such as a chart that could not be written.
        EXPECT_EQ (console.size(), 2 + 1 + static_cast<int> (tables[0].rows.size()));

        const auto imd = bench.json ("imd");
        EXPECT_EQ (trelka::test::jsonKeys (imd), juce::StringArray ({ "smpte", "ccif", "dfd", "multitone" }));
        for (const auto* kind : { "smpte", "ccif", "dfd" })
        {
            EXPECT_EQ (trelka::test::jsonKeys (imd[kind]["A"]), juce::StringArray ({ "imdDb", "imdPercent", "d2Db", "d3Db", "f1", "f2" }));
            EXPECT_EQ (imd[kind]["B"].isVoid(), ! c.withB) << kind;
        }
        // The tones actually played, whatever the title says.
        EXPECT_EQ (static_cast<double> (imd["ccif"]["A"]["f1"]), c.ccifLow);
        EXPECT_EQ (static_cast<double> (imd["ccif"]["A"]["f2"]), c.ccifLow + 1000.0);
        EXPECT_EQ (static_cast<double> (imd["smpte"]["A"]["f1"]), 60.0);
        EXPECT_EQ (trelka::test::jsonKeys (imd["multitone"]["A"]), juce::StringArray ({ "tdnDb", "tones" }));
        EXPECT_EQ (static_cast<int> (imd["multitone"]["A"]["tones"]), 61);
        EXPECT_EQ (imd["multitone"]["B"].isVoid(), ! c.withB);
        // The number of tones is given under A alone; B carries nothing but its own figure.
        if (c.withB)
            EXPECT_EQ (trelka::test::jsonKeys (imd["multitone"]["B"]), juce::StringArray ({ "tdnDb" }));
    }
}

TEST (IntermodulationSection, TitlesNameTheTones)
{
    trelka::IdentityDevice wire (48000.0, 512), slow (32000.0, 512);
    trelka::ImdSettings settings;
    settings.levelDb = -6.0;
    settings.centreHz = 12000.0;
    settings.kind = "dfd";
    const auto dfd = trelka::measureIntermodulation (wire, settings, 0);
    // Only the kind changes between the two measurements; level and centre carry over from the DFD
    // settings.
    settings.kind = "ccif";
    const auto ccif = trelka::measureIntermodulation (slow, settings, 0);

    struct Case
    {
        const char* kind;
        const trelka::Intermodulation* result;
        double rate;
        const char* title;
    };
    // The CCIF title keeps its nominal 19 + 20 kHz although the slow device was played 12.8 kHz,
    // as checked after the loop. The SMPTE case borrows the DFD result, which shows that its title
    // follows from the kind and not from the tones in the result.
    const Case cases[] = {
        { "dfd", &dfd, 48000.0, "DFD (11.96 + 12.04 kHz, IEC 60268-3) at -6 dBFS" },
        { "ccif", &ccif, 32000.0, "CCIF (19 + 20 kHz) at -6 dBFS" },
        { "smpte", &dfd, 48000.0, "SMPTE (60 Hz + 7 kHz, 4:1) at -6 dBFS" },
    };
    for (const auto& c : cases)
    {
        const auto chart = imdChart (c.kind, -6.0, c.rate, *c.result, nullptr, "S");
        EXPECT_EQ (chart.spec.title, c.title);
        EXPECT_EQ (chart.name, juce::String ("imd_") + c.kind);
        // The axis ends at half the rate: 24 kHz for the wire, 16 kHz for the slow device.
        EXPECT_EQ (chart.spec.xMax, c.rate / 2.0);
        ASSERT_EQ (chart.spec.series.size(), 1u);
        EXPECT_TRUE (chart.spec.series[0].name.startsWith ("A  IMD "));
    }
    EXPECT_EQ (ccif.f1Hz, 12800.0);

    const auto multitone = trelka::makeMultitone (48000.0, 65536, 61, -6.0);
    const auto tones = trelka::measureMultitone (wire, multitone, 0.5, 0);
    const auto chart = multitoneChart (-6.0, 48000.0, tones, nullptr, "S");
    // The crest factor belongs to the generated signal, so the title is checked on both sides of
    // that number and not for its value.
    EXPECT_TRUE (chart.spec.title.startsWith ("Multitone (61 tones, crest ")) << chart.spec.title;
    EXPECT_TRUE (chart.spec.title.endsWith (" dB) at -6 dBFS peak")) << chart.spec.title;
    // A alone takes two series, the tones themselves and what lies between them.
    ASSERT_EQ (chart.spec.series.size(), 2u);
    EXPECT_EQ (chart.spec.series[0].name, "A tones");
    EXPECT_TRUE (chart.spec.series[1].name.startsWith ("A between the tones "));
}

// B's products are matched by position: a row of A beyond B's list has no B cell.
TEST (IntermodulationSection, RowsPairProductsByPosition)
{
    trelka::Intermodulation a, b;
    a.imdDb = -80.0;
    a.imdPercent = 0.01;
    // Sum and difference products around 7 kHz with a 60 Hz tone: 7000 - 60, 7000 + 60 and, for
    // order 3, 7000 - 2 * 60. The two levels of each product differ by 6 dB, so the rows below
    // show which is printed: the first, -90.0 and not -96.0.
    a.products = { { 2, 6940.0, -90.0, -96.0 }, { 2, 7060.0, -91.0, -97.0 }, { 3, 6880.0, -100.0, -106.0 } };
    b.imdDb = -40.0;
    b.imdPercent = 1.0;
    b.products = { { 2, 6940.0, -45.0, -51.0 } };
    const auto rows = imdRows ("smpte", a, &b);
    // Three products and the total. 6940 and 6880 Hz both print as 6.9k, so the label alone does
    // not tell the products apart. A row without a partner in B ends after A's cell instead of
    // holding an empty one, while the total has both.
    ASSERT_EQ (rows.size(), 4u);
    EXPECT_EQ (rows[0], juce::StringArray ({ "SMPTE", "6.9k", "-90.0", "-45.0" }));
    EXPECT_EQ (rows[1], juce::StringArray ({ "SMPTE", "7.1k", "-91.0" }));
    EXPECT_EQ (rows[2], juce::StringArray ({ "SMPTE", "6.9k", "-100.0" }));
    EXPECT_EQ (rows[3], juce::StringArray ({ "SMPTE", "total", "-80.0 (0.010 %)", "-40.0 (1.0 %)" }));

    // A product far under its tones is still a figure, in dB and in percent (2.3e-6 %).
    trelka::Intermodulation faint;
    faint.imdDb = -152.8;
    // 10 to the power of -152.8 / 20 = -7.64 is about 2.3e-8, or 2.3e-6 %. A fixed number of
    // decimals such as the three in 0.010 would print this as zero.
    faint.imdPercent = 100.0 * std::pow (10.0, -152.8 / 20.0);
    EXPECT_EQ (imdRows ("smpte", faint, nullptr).back(), juce::StringArray ({ "SMPTE", "total", "-152.8 (0.0000023 %)" }));

    // An analysis left at its defaults holds no figure and must read n/a instead of a number; the
    // null B adds no cell.
    trelka::MultitoneAnalysis none;
    EXPECT_EQ (multitoneRow (none, nullptr), juce::StringArray ({ "MULTITONE", "between the tones", "n/a" }));
}
} // namespace
