/*
 * Checks the report's harmonics section against devices whose answer is known beforehand: a wire,
 * which adds no harmonics, and a device that gives silence. The first and last tests drive the
 * whole section through a SectionBench: write runs the section and returns the console lines, and
 * the bench is then asked for the headings, figures, tables or JSON that came of it, so write has
 * to come first. The middle test leaves the report aside and hands measured responses straight to
 * the functions that build the charts, where names, colours and dashes can be compared.
 */
#include "SectionBench.h"

#include "engine/IdentityDevice.h"
#include "report/ChartColours.h"
#include "report/HarmonicsSection.h"
#include "report/ResponseSection.h"
#include "tests/engine/ShapingDevices.h"

#include <gtest/gtest.h>

namespace
{
using namespace trelka::plugin;
using trelka::test::SectionBench;

// Keeps the order of the series and keeps empty names as empty strings, so a position in the
// result is the series' index and an unnamed curve of B still shows up in a comparison.
juce::StringArray seriesNames (const PlotSpec& spec)
{
    juce::StringArray names;
    for (const auto& series : spec.series)
        names.add (series.name);
    return names;
}

// Varies the levels, the highest order and the presence of B, and reads one run back from the
// report, the PNG files, the console and the JSON, so that these cannot drift apart.
TEST (HarmonicsSection, WritesTwoChartsPerLevelTheThdChartAndTheTable)
{
    struct Case
    {
        std::vector<double> levels;
        // Highest order measured; 1 leaves the fundamental alone, with no harmonics.
        int order;
        bool withB;
        // In the order the section writes them, which is not the alphabetical one.
        juce::StringArray figures;
        juce::StringArray header;
    };
    // Two charts a level and one THD chart: two levels give 2 * 2 + 1 = 5 figures. The sign of the
    // level becomes m or p in the file name. The table's harmonic columns stop at H4 even for
    // order 5, while the THD column still covers H2-H5; order 3 ends both at H3, and order 1
    // leaves a THD column without a range.
    const Case cases[] = {
        { { -18.0, -6.0 }, 5, true,
          { "harmonics_m18.png", "hammerstein_m18.png", "harmonics_m6.png", "hammerstein_m6.png", "harmonics_thd.png" },
          { "dBFS", "Hz", "A H2", "A H3", "A H4", "A THD H2-H5", "B THD H2-H5" } },
        { { 3.0 }, 5, false, { "harmonics_p3.png", "hammerstein_p3.png", "harmonics_thd.png" },
          { "dBFS", "Hz", "A H2", "A H3", "A H4", "A THD H2-H5" } },
        { { -6.0 }, 3, false, { "harmonics_m6.png", "hammerstein_m6.png", "harmonics_thd.png" }, { "dBFS", "Hz", "A H2", "A H3", "A THD H2-H3" } },
        { { -6.0 }, 1, true, { "harmonics_m6.png", "hammerstein_m6.png", "harmonics_thd.png" }, { "dBFS", "Hz", "A THD", "B THD" } },
    };
    for (const auto& c : cases)
    {
        // The last two cases share their first figure, so the order is needed to tell them apart.
        SCOPED_TRACE (c.figures[0] + " order " + juce::String (c.order));
        SectionBench bench;
        trelka::IdentityDevice a (48000.0, 512), b (48000.0, 512);
        const auto console = bench.write ([&] (ReportWriter& w) { w.writeHarmonics (a, c.withB ? &b : nullptr, c.levels, c.order, 1.0); });

        EXPECT_EQ (bench.headings(), juce::StringArray ({ "Harmonics against frequency" }));
        EXPECT_EQ (bench.paragraphs().size(), 1);
        EXPECT_TRUE (bench.paragraphs()[0].startsWith ("Exponential swept sine, synchronized (Novak): "));
        EXPECT_EQ (bench.figures(), c.figures);
        // The PNG list is compared with a sorted copy, since the figures stand in writing order:
        // hammerstein_m18.png sorts before harmonics_m18.png but is written after it.
        auto sorted = c.figures;
        sorted.sort (false);
        EXPECT_EQ (bench.pngs(), sorted);
        const auto level = juce::String (c.levels[0]);
        EXPECT_EQ (bench.captions()[0], "Harmonic levels at " + level + " dBFS (x = fundamental)");
        EXPECT_EQ (bench.captions()[1], "Generalized Hammerstein branches at " + level + " dBFS (x = output frequency)");
        EXPECT_EQ (bench.captions()[c.figures.size() - 1], "THD against frequency, all levels");

        const auto tables = bench.tables();
        ASSERT_EQ (tables.size(), 1u);
        EXPECT_EQ (tables[0].header, c.header);
        ASSERT_EQ (tables[0].rows.size(), 7 * c.levels.size());
        const juce::StringArray frequencies { "50", "100", "300", "1k", "3k", "5k", "8k" };
        // Rows run through the seven frequencies within a level before the next level starts. With
        // levels -18 and -6, row 9 is level 9 / 7 = 1, thus -6, at frequency 9 % 7 = 2, thus 300.
        for (size_t i = 0; i < tables[0].rows.size(); ++i)
        {
            EXPECT_EQ (tables[0].rows[i][0], juce::String (c.levels[i / 7]));
            EXPECT_EQ (tables[0].rows[i][1], frequencies[static_cast<int> (i % 7)]);
            EXPECT_EQ (tables[0].rows[i].size(), c.header.size());
        }
        EXPECT_EQ (console[1], "== Harmonics against frequency");

        const auto harmonics = bench.json ("harmonics");
        ASSERT_EQ (harmonics.size(), static_cast<int> (c.levels.size()));
        for (int i = 0; i < harmonics.size(); ++i)
        {
            // The key B is there even when no B was measured; its value is then void, as checked
            // at the end of this loop.
            EXPECT_EQ (trelka::test::jsonKeys (harmonics[i]), juce::StringArray ({ "levelDb", "A", "B" }));
            EXPECT_EQ (static_cast<double> (harmonics[i]["levelDb"]), c.levels[static_cast<size_t> (i)]);
            EXPECT_EQ (trelka::test::jsonKeys (harmonics[i]["A"]),
                       juce::StringArray ({ "freq", "harmonicDbc", "foldedDbc", "floorDbc", "thdDbc", "thdFloorDb", "hammersteinDb", "sweepSeconds", "note",
                                            "floatNoiseDb" }));
            EXPECT_EQ (static_cast<double> (harmonics[i]["A"]["floatNoiseDb"]), -150.0);
            // Harmonics leave out the fundamental and branches include it, hence one entry fewer:
            // order 5 gives 4 and 5, order 1 gives 0 and 1.
            EXPECT_EQ (harmonics[i]["A"]["harmonicDbc"].size(), c.order - 1);
            EXPECT_EQ (harmonics[i]["A"]["foldedDbc"].size(), c.order - 1);
            EXPECT_EQ (harmonics[i]["A"]["hammersteinDb"].size(), c.order);
            EXPECT_EQ (harmonics[i]["B"].isVoid(), ! c.withB);
        }
    }
}

// A's orders are named, B's drawn dashed in the same colour for the orders B has; the THD
// chart gives each level its own colour, A solid and B dashed.
TEST (HarmonicsSection, ChartsPairBWithAOrderByOrder)
{
    trelka::IdentityDevice wire (48000.0, 512);
    const auto a = trelka::measureFrequencyResponse (wire, reportSweep (-6.0, 1.0, 5), 0);
    // The same wire measured to order 1 serves as a B with fewer orders than A, and as an A
    // without harmonics.
    const auto firstOnly = trelka::measureFrequencyResponse (wire, reportSweep (-6.0, 1.0, 1), 0);

    struct Case
    {
        const trelka::FrequencyResponse* a;
        const trelka::FrequencyResponse* b;
        juce::StringArray harmonics, hammerstein;
        int dashed; // B's curves
        const char* subtitle;
    };
    // An empty name is a curve of B, standing right after A's of the same order. An order-1 B has
    // no harmonic to pair, so nothing is dashed in the first chart, yet its order 1 branch still
    // follows A's in the second. The subtitle mentions B whenever B is given, even with no dashed
    // curve drawn. THD has no partner here, so order 5 gives four dashed curves, not five.
    const Case cases[] = {
        { &a, &a, { "H2", "", "H3", "", "H4", "", "H5", "", "THD H2-H5" }, { "order 1", "", "order 2", "", "order 3", "", "order 4", "", "order 5", "" },
          4, "S   |   B dashed" },
        { &a, &firstOnly, { "H2", "H3", "H4", "H5", "THD H2-H5" }, { "order 1", "", "order 2", "order 3", "order 4", "order 5" }, 0, "S   |   B dashed" },
        { &a, nullptr, { "H2", "H3", "H4", "H5", "THD H2-H5" }, { "order 1", "order 2", "order 3", "order 4", "order 5" }, 0, "S" },
        { &firstOnly, nullptr, { "THD" }, { "order 1" }, 0, "S" },
    };
    for (const auto& c : cases)
    {
        const auto charts = harmonicsLevelCharts (-6.0, *c.a, c.b, "S");
        ASSERT_EQ (charts.size(), 2u);
        EXPECT_EQ (charts[0].spec.title, "Harmonics at -6 dBFS");
        EXPECT_EQ (charts[0].spec.subtitle, c.subtitle);
        EXPECT_EQ (charts[1].spec.title, "Hammerstein branches at -6 dBFS");
        EXPECT_EQ (charts[1].spec.subtitle, "S");
        EXPECT_EQ (seriesNames (charts[0].spec), c.harmonics);
        EXPECT_EQ (seriesNames (charts[1].spec), c.hammerstein);
        // A wire's harmonics and branches are the float noise of the arithmetic, and each says so.
        std::vector<juce::String> harmonicsNotes { "x axis: fundamental frequency" }, branchesNotes { "x axis: output frequency" };
        for (const auto& [label, response] : { std::pair { "A: ", c.a }, std::pair { "B: ", c.b } })
        {
            // A response of order 1 has no harmonics to remark on, so with firstOnly as B just A's
            // notes are expected, and with firstOnly as A just the axis note.
            if (response == nullptr || response->harmonics < 2)
                continue;
            harmonicsNotes.push_back (juce::String (label) + "Harmonics under -150 dBc at every frequency: the float noise of the arithmetic");
            branchesNotes.push_back (juce::String (label) + "Branches under -150 dBc at every frequency: the float noise of the arithmetic");
        }
        EXPECT_EQ (charts[0].spec.notes, harmonicsNotes);
        EXPECT_EQ (charts[1].spec.notes, branchesNotes);

        auto dashed = 0;
        for (size_t i = 0; i < charts[0].spec.series.size(); ++i)
        {
            const auto& series = charts[0].spec.series[i];
            dashed += series.dashed ? 1 : 0;
            if (series.dashed)
                EXPECT_EQ (series.colour, charts[0].spec.series[i - 1].colour); // beside A's of that order
        }
        EXPECT_EQ (dashed, c.dashed);
        // THD is added after the harmonics, so it is the last series, whatever the number of
        // orders or the presence of B.
        EXPECT_EQ (charts[0].spec.series.back().colour, juce::Colour (0xffe8ecf1)); // THD
    }

    auto thd = harmonicsThdPlot ("S", 5);
    EXPECT_EQ (thd.title, "THD H2-H5 against frequency (swept sine)");
    // The second argument is the level's index, which picks the colour: 0 gives both curves of -18
    // dBFS the same one, 1 gives -6 dBFS another. A null B adds no curve, so two levels make three
    // series.
    addHarmonicsThdLevel (thd, 0, -18.0, a, &a);
    addHarmonicsThdLevel (thd, 1, -6.0, a, nullptr);
    EXPECT_EQ (seriesNames (thd), juce::StringArray ({ "A -18 dBFS", "B -18 dBFS", "A -6 dBFS" }));
    EXPECT_EQ (thd.series[0].colour.getARGB(), 0xffff8a3du);
    EXPECT_EQ (thd.series[1].colour.getARGB(), 0xffff8a3du);
    EXPECT_EQ (thd.series[2].colour.getARGB(), 0xffffd23fu);
    EXPECT_FALSE (thd.series[0].dashed);
    EXPECT_TRUE (thd.series[1].dashed);
}

// The engine's remark on a level comes after that level's charts and before the next level's.
// The charts' names are taken, so that each chart leaves a line on the console too.
TEST (HarmonicsSection, ALevelsNoteFollowsItsCharts)
{
    SectionBench bench;
    // A directory standing where a PNG should go makes that write fail, and the failure's console
    // line marks the chart's place in the sequence.
    for (const auto* name : { "harmonics_m18.png", "hammerstein_m18.png", "harmonics_m6.png", "hammerstein_m6.png", "harmonics_thd.png" })
        ASSERT_TRUE ((bench.scratch / name).createDirectory());
    // The shaping function returns 0 for any input, so no arrival can be found in the output and
    // the engine has something to remark on at both levels.
    trelka::test::ShaperDevice silent (48000.0, [] (double, int, int) { return 0.0; });

    const auto console = bench.write ([&] (ReportWriter& w) { w.writeHarmonics (silent, nullptr, { -18.0, -6.0 }, 5, 1.0); });
    const auto notWritten = [&bench] (const char* name) { return "  ! could not write " + (bench.scratch / name).getFullPathName(); };
    // Each level's own remark: a short sweep is lengthened, and nothing arrives from silence.
    const auto noteOf = [&bench] (int level) { return bench.json ("harmonics")[level]["A"]["note"].toString(); };
    for (const auto level : { 0, 1 })
        EXPECT_TRUE (noteOf (level).endsWith (trelka::noClearArrivalNote)) << noteOf (level);
    ASSERT_GE (console.size(), 9);
    // Nine lines are compared: the blank one, the heading, two charts and a note for each of the
    // two levels, and the THD chart, 1 + 1 + 2 * 3 + 1. What the console holds after them is cut
    // off; the count given to removeRange may run past the end, which JUCE clips.
    juce::StringArray opening (console);
    opening.removeRange (9, opening.size());
    juce::StringArray expected;
    for (const auto& line : { juce::String(), juce::String ("== Harmonics against frequency"), notWritten ("harmonics_m18.png"),
                              notWritten ("hammerstein_m18.png"), "  note: " + noteOf (0), notWritten ("harmonics_m6.png"),
                              notWritten ("hammerstein_m6.png"), "  note: " + noteOf (1),
                              notWritten ("harmonics_thd.png") })
        expected.add (line);
    EXPECT_EQ (opening, expected);
}
} // namespace
