/*
 * Checks the scope section at two depths. One test writes the whole section through a SectionBench
 * and reads back the console, the page and the JSON. The others measure devices with measureScope,
 * pass the results straight to scopeCharts and scopeRange, and inspect the chart specs with no
 * page involved. In what scopeCharts returns, the waveforms come first and the transfer curves
 * second.
 */
#include "SectionBench.h"

#include "engine/IdentityDevice.h"
#include "report/ChartColours.h"
#include "report/ScopeSection.h"
#include "tests/engine/ShapingDevices.h"

#include <gtest/gtest.h>

namespace
{
using namespace trelka::plugin;
using trelka::test::SectionBench;

// In dBFS. The 0 dBFS entry matters to the range test: it gives an input peak of 1, which sets the
// width when A is silent.
const std::vector<double> reportLevels { -18.0, -6.0, 0.0 };

TEST (ScopeSection, TwoChartsAndTheSettings)
{
    SectionBench bench;
    trelka::IdentityDevice a (48000.0, 512), b (48000.0, 512);
    const auto console = bench.write ([&] (ReportWriter& w) { w.writeScope (a, &b, 100.0, reportLevels); });

    // The empty first entry is the blank line printed before the heading; the bench trims newlines
    // only at the end.
    EXPECT_EQ (console, juce::StringArray ({ "", "== Oscilloscope" }));
    EXPECT_EQ (bench.headings(), juce::StringArray ({ "Oscilloscope" }));
    EXPECT_EQ (bench.figures(), juce::StringArray ({ "scope_wave.png", "scope_xy.png" }));
    EXPECT_EQ (bench.captions(), juce::StringArray ({ "Waveforms", "Input against output over one period" }));
    EXPECT_TRUE (bench.tables().empty());
    // As results.json holds it.
    const auto written = juce::JSON::toString (bench.json ("scope"), false, 6);
    // Both sides pass through the parser, so spacing in the text does not decide the result.
    EXPECT_TRUE (trelka::test::sameJson (juce::JSON::parse (written), juce::JSON::parse (R"({"freq":100,"levelsDb":[-18,-6,0]})"))) << written;
}

// After the unity line, A and then B at each level, in palette entries 0, 2 and 4.
TEST (ScopeSection, TransferPairsBWithAAtEachLevel)
{
    // One measurement serves as both A and B, since names, colours, dashes and closed loops are
    // checked here, not differences between the curves.
    trelka::IdentityDevice wire (48000.0, 512);
    const auto scope = trelka::measureScope (wire, 100.0, reportLevels, 0);
    struct Case
    {
        const trelka::Scope* b;
        juce::StringArray names;
        std::vector<int> colours;
    };
    const Case cases[] = {
        { &scope, { "unity", "A -18 dBFS", "B -18 dBFS", "A -6 dBFS", "B -6 dBFS", "A 0 dBFS", "B 0 dBFS" }, { 0, 0, 2, 2, 4, 4 } },
        { nullptr, { "unity", "A -18 dBFS", "A -6 dBFS", "A 0 dBFS" }, { 0, 2, 4 } },
    };
    for (const auto& c : cases)
    {
        const auto charts = scopeCharts (100.0, reportLevels, scope, c.b, "S");
        // An assertion that stops the test, because both charts are indexed below.
        ASSERT_EQ (charts.size(), 2u);
        EXPECT_EQ (charts[0].spec.title, "Waveform of a 100Hz sine at -6 dBFS");
        EXPECT_EQ (charts[0].spec.subtitle, "S   |   output aligned by the reported latency");
        EXPECT_EQ (charts[1].spec.title, "Transfer (X-Y) over one period at 100Hz");
        EXPECT_EQ (charts[1].spec.subtitle, "S   |   a curve is memoryless, a loop has memory or phase shift");

        const auto& transfer = charts[1].spec;
        juce::StringArray names;
        for (const auto& series : transfer.series)
            names.add (series.name);
        EXPECT_EQ (names, c.names);
        // Starts at 1 to skip the unity line, which has no entry in the case's colours; hence the
        // i - 1 below.
        for (size_t i = 1; i < transfer.series.size(); ++i)
        {
            const auto& series = transfer.series[i];
            // A and B share a colour at each level, so the dash checked next is what tells them
            // apart.
            EXPECT_EQ (series.colour, seriesColour (c.colours[i - 1])) << series.name;
            EXPECT_EQ (series.dashed, series.name.startsWith ("B")) << series.name;
            // A closed loop: one period of 480 samples and its first sample again.
            ASSERT_EQ (series.xs.size(), 481u);
            EXPECT_EQ (series.xs.front(), series.xs.back());
            EXPECT_EQ (series.ys.front(), series.ys.back());
        }
    }
}

// The square's half-width is A's peak times 1.08: the input's when A is silent, never B's.
TEST (ScopeSection, TransferRangeFollowsA)
{
    trelka::test::ShaperDevice silent (48000.0, [] (double, int, int) { return 0.0; });
    trelka::test::ShaperDevice louder (48000.0, [] (double x, int, int) { return 4.0 * x; });
    trelka::IdentityDevice wire (48000.0, 512);

    const auto silence = trelka::measureScope (silent, 100.0, reportLevels, 0);
    const auto four = trelka::measureScope (louder, 100.0, reportLevels, 0);
    // Measured at its own single level: -40 dBFS is an amplitude of 10^(-40/20) = 0.01.
    const auto quiet = trelka::measureScope (wire, 100.0, { -40.0 }, 0);

    struct Case
    {
        const trelka::Scope* a;
        const trelka::Scope* b;
        double range;
    };
    const Case cases[] = {
        { &silence, nullptr, 1.08 },    // the 0 dBFS input's peak of 1
        { &silence, &four, 1.08 },      // B four times louder draws outside
        { &four, nullptr, 4.0 * 1.08 }, // A's own output
        { &quiet, nullptr, 0.05 },      // a peak of 0.01 gives 0.0108, below the least
    };
    for (const auto& c : cases)
    {
        EXPECT_NEAR (scopeRange (*c.a), c.range, 1e-4);
        // Takes the levels from the scope itself, as the quiet one holds one level and not the
        // three of reportLevels.
        const auto transfer = scopeCharts (100.0, c.a->levelsDb, *c.a, c.b, "S")[1].spec;
        EXPECT_NEAR (transfer.xMax, c.range, 1e-4);
        // Exact comparisons: the other three limits mirror xMax, so the plot stays square and
        // centred on zero.
        EXPECT_EQ (transfer.xMin, -transfer.xMax);
        EXPECT_EQ (transfer.yMin, -transfer.xMax);
        EXPECT_EQ (transfer.yMax, transfer.xMax);
    }
}
} // namespace
