#include "SectionBench.h"

#include "engine/IdentityDevice.h"
#include "engine/SineAnalysis.h"
#include "report/DynamicsSection.h"
#include "tests/engine/ShapingDevices.h"
#include "tests/ReferenceTwin.h"
#include "tests/references/CompressorStep.h"

#include <gtest/gtest.h>

namespace
{
using namespace trelka::plugin;
using trelka::test::SectionBench;

juce::StringArray seriesNames (const PlotSpec& spec)
{
    juce::StringArray names;
    for (const auto& series : spec.series)
        names.add (series.name);
    return names;
}

// A fixed gain has no step times: "-" in the table and null, not measured, in results.json. A
// compressor has.
TEST (DynamicsSection, StaticCurveStepAndTimes)
{
    struct Case
    {
        bool compressorB;
        bool withB;
    };
    for (const auto& c : { Case { false, false }, Case { true, true } })
    {
        SCOPED_TRACE (c.withB ? "with a compressor in B" : "without B");
        SectionBench bench;
        trelka::test::ShaperDevice a (48000.0, [] (double x, int, int) { return 0.5 * x; });
        // 1 kHz at 48 kHz: 48 samples a period, a whole multiple of 4 as the device needs.
        trelka::test::CompressorDevice b (48000.0, 1000.0, -30.0, 4.0, 0.005, 0.05);
        const auto console = bench.write ([&] (ReportWriter& w) { w.writeDynamics (a, c.withB ? &b : nullptr, 1000.0); });

        EXPECT_EQ (bench.headings(), juce::StringArray ({ "Dynamics" }));
        EXPECT_EQ (bench.figures(), juce::StringArray ({ "dynamics_static.png", "dynamics_gain.png", "dynamics_step.png" }));
        EXPECT_EQ (bench.captions(), juce::StringArray ({ "Input-output level (static)", "Gain against input level (static)",
                                                          "Gain over time around a level step" }));
        EXPECT_EQ (bench.pngs().size(), 3);

        const auto tables = bench.tables();
        ASSERT_EQ (tables.size(), 1u);
        EXPECT_EQ (tables[0].header, juce::StringArray ({ "", "sine Hz", "gain low dB", "gain high dB", "attack 63% ms",
                                                          "attack 90% ms", "release 63% ms", "release 90% ms" }));
        ASSERT_EQ (tables[0].rows.size(), c.withB ? 2u : 1u);
        // 20 log10 0.5 = -6.02 dB at both levels of the 1000 Hz sine, and no step to time.
        EXPECT_EQ (tables[0].rows[0], juce::StringArray ({ "A", "1000", "-6.02", "-6.02", "-", "-", "-", "-" }));
        EXPECT_EQ (console.size(), 2 + 1 + static_cast<int> (tables[0].rows.size()));

        const auto dynamics = bench.json ("dynamics");
        EXPECT_EQ (trelka::test::jsonKeys (dynamics), juce::StringArray ({ "A", "B" }));
        const auto& a0 = dynamics["A"];
        EXPECT_EQ (trelka::test::jsonKeys (a0), juce::StringArray ({ "inDb", "outDb", "gainDb", "attack63Ms", "attack90Ms", "release63Ms",
                                                                   "release90Ms", "gainLow", "gainHigh", "freqHz" }));
        EXPECT_EQ (static_cast<double> (a0["freqHz"]), 1000.0);
        EXPECT_EQ (trelka::test::jsonNumbers (a0["inDb"]).size(), 31u); // -60 to 0 in 2 dB steps
        for (const auto* time : { "attack63Ms", "attack90Ms", "release63Ms", "release90Ms" })
            EXPECT_TRUE (a0[time].isVoid()) << time;
        EXPECT_EQ (dynamics["B"].isVoid(), ! c.withB);
        if (c.withB)
        {
            // The compressor pulls -10 dBFS down by (1 - 1/4) 20 dB = 15 dB and times both steps.
            EXPECT_NEAR (static_cast<double> (dynamics["B"]["gainHigh"]), -15.0, 0.1);
            EXPECT_EQ (static_cast<double> (dynamics["B"]["freqHz"]), 1000.0);
            EXPECT_EQ (tables[0].rows[1][1], "1000");
            for (int cell = 4; cell < 8; ++cell)
                EXPECT_GT (tables[0].rows[1][cell].getDoubleValue(), 0.0) << tables[0].rows[1][cell];
            EXPECT_GT (static_cast<double> (dynamics["B"]["release90Ms"]), static_cast<double> (dynamics["B"]["release63Ms"]));
        }
    }
}

TEST (DynamicsSection, ChartsFollowA)
{
    trelka::IdentityDevice wire (48000.0, 512);
    const auto curve = trelka::measureStaticCurve (wire, 1000.0, -60.0, 0.0, 2.0, 0.05, 0);
    struct Case
    {
        const trelka::StaticCurve* b;
        juce::StringArray levels, gain;
    };
    for (const auto& c : { Case { nullptr, { "unity", "A" }, { "A" } }, Case { &curve, { "unity", "A", "B" }, { "A", "B" } } })
    {
        const auto charts = staticCurveCharts (1000.0, curve, c.b, "S");
        ASSERT_EQ (charts.size(), 2u);
        EXPECT_EQ (charts[0].spec.title, "Static curve at 1kHz");
        EXPECT_EQ (charts[1].spec.title, "Gain against level at 1kHz (static)");
        EXPECT_EQ (seriesNames (charts[0].spec), c.levels);
        EXPECT_EQ (seriesNames (charts[1].spec), c.gain);
        // A wire's gain is flat: its chart is widened to the smallest span of 4 dB around it.
        const auto range = chartYRange (charts[1].spec);
        EXPECT_NEAR (range.high - range.low, 4.0, 1e-9);
        EXPECT_NEAR (range.high + range.low, 0.0, 1e-6);
    }

    // The step chart spans A's envelope and B's, and marks A's steps, and B's where they differ:
    // each plays its levels until its own gain has settled.
    trelka::AttackRelease a, b;
    a.envelopeMs = { 10.0, 20.0, 5490.0 };
    a.envelopeDb = { 0.0, 0.0, 0.0 };
    a.stepUpSeconds = 1.0;
    a.stepDownSeconds = 2.5;
    b.envelopeMs = { 10.0, 9000.0 };
    b.envelopeDb = { 0.0, 0.0 };
    b.stepUpSeconds = 1.0;
    b.stepDownSeconds = 3.0;
    const auto step = stepChart (1000.0, a, &b, "S");
    EXPECT_EQ (step.spec.title, "Step response: 1kHz from -40 to -10 dBFS and back");
    EXPECT_EQ (step.spec.xMin, 10.0);
    EXPECT_EQ (step.spec.xMax, 9000.0);
    ASSERT_EQ (step.spec.marks.size(), 3u);
    EXPECT_EQ (step.spec.marks[0].x, 1000.0);
    EXPECT_EQ (step.spec.marks[0].label, "up");
    EXPECT_EQ (step.spec.marks[1].x, 2500.0);
    EXPECT_EQ (step.spec.marks[1].label, "down");
    EXPECT_EQ (step.spec.marks[2].x, 3000.0);
    EXPECT_EQ (step.spec.marks[2].label, "B down");
    EXPECT_EQ (seriesNames (step.spec), juce::StringArray ({ "A", "B" }));
    // A B that ends first changes nothing of A's span.
    const auto shorter = stepChart (1000.0, b, &a, "S");
    EXPECT_EQ (shorter.spec.xMax, 9000.0);
    EXPECT_EQ (shorter.spec.marks[2].label, "B down");
    EXPECT_EQ (shorter.spec.marks[2].x, 2500.0);
    EXPECT_EQ (stepChart (1000.0, a, &a, "S").spec.marks.size(), 2u);
    const auto none = stepChart (1000.0, {}, nullptr, "S");
    EXPECT_EQ (none.spec.xMin, 0.0);
    EXPECT_EQ (none.spec.xMax, 1.0);
}

// The report holds each level until the compressor's gain has settled, so a release of 2 s (in A)
// and an attack of 0.2 s (in B) read the compressor's own times, as its code gives them when run
// to rest around the same steps; the envelope allows a millisecond besides 1 %.
TEST (DynamicsSection, LongTimesReadTheCompressorsOwn)
{
    SectionBench bench;
    trelka::test::ReferenceTwin a ("comp:-20:4:5:2000"), b ("comp:-20:4:200:100");
    const auto rate = trelka::test::ReferenceTwin::rate;
    InstanceDevice deviceA (*a.processor, a.layout, rate, 512), deviceB (*b.processor, b.layout, rate, 512);
    bench.write ([&] (ReportWriter& w) { w.writeDynamics (deviceA, &deviceB, trelka::testSineHz); });

    const auto tables = bench.tables();
    ASSERT_EQ (tables.size(), 1u);
    ASSERT_EQ (tables[0].rows.size(), 2u);
    const auto dynamics = bench.json ("dynamics");
    struct Case
    {
        const char* spec;
        const juce::StringArray& row;
        const juce::var& json;
        double heldSeconds; // for the theory
    };
    const Case cases[] = { { "comp:-20:4:5:2000", tables[0].rows[0], dynamics["A"], 30.0 },
                           { "comp:-20:4:200:100", tables[0].rows[1], dynamics["B"], 3.0 } };
    for (const auto& c : cases)
    {
        const auto up = trelka::test::compressorStep (c.spec, -40.0, -10.0, trelka::testSineHz, rate, c.heldSeconds);
        const auto down = trelka::test::compressorStep (c.spec, -10.0, -40.0, trelka::testSineHz, rate, c.heldSeconds);
        const double theory[] = { up.ms63, up.ms90, down.ms63, down.ms90 };
        const char* keys[] = { "attack63Ms", "attack90Ms", "release63Ms", "release90Ms" };
        EXPECT_NEAR (c.row[3].getDoubleValue(), up.afterDb, 0.01) << c.spec;
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_NEAR (c.row[4 + k].getDoubleValue(), theory[k], 1.0 + 0.01 * theory[k]) << c.spec << " " << keys[k];
            EXPECT_NEAR (static_cast<double> (c.json[keys[k]]), theory[k], 1.0 + 0.01 * theory[k]) << c.spec << " " << keys[k];
        }
    }
}

// A step whose gain did not settle shows no time: the table says so, results.json has null.
TEST (DynamicsSection, StepsThatDidNotSettleSaySo)
{
    trelka::AttackRelease steps;
    steps.freqHz = 997.5;
    steps.attack63Ms = 17.5;
    steps.attack90Ms = 38.0;
    steps.releaseSettled = false;
    const auto table = dynamicsTable (steps, nullptr);
    ASSERT_EQ (table.rows.size(), 1u);
    EXPECT_EQ (table.rows[0], juce::StringArray ({ "A", "997.5", "0.00", "0.00", "17.5", "38.0", "not settled", "not settled" }));
    const auto json = dynamicsToJson ({}, steps);
    EXPECT_TRUE (json["release63Ms"].isVoid());
    EXPECT_TRUE (json["release90Ms"].isVoid());

    steps.attackSettled = false;
    EXPECT_EQ (dynamicsTable (steps, nullptr).rows[0],
               juce::StringArray ({ "A", "997.5", "0.00", "0.00", "not settled", "not settled", "not settled", "not settled" }));
}

// A slot that gave no output: the envelope sits on its floor of -200 dB, which is no gain of the
// plug-in. Its gains and times are not measured, its row says "no signal", its curve is not drawn.
TEST (DynamicsSection, NoOutputIsNoSignal)
{
    struct Case
    {
        const char* what;
        double low, high;
        const char* row; // the table's gain low cell
        double gainLow;
    };
    const Case cases[] = {
        { "no output", -200.0, -200.0, "no signal", -300.0 },
        { "a compressor", -0.5, -15.0, "-0.50", -0.5 },
        { "a gain of -150 dB", -150.0, -150.0, "-150.00", -150.0 },
    };
    for (const auto& c : cases)
    {
        trelka::AttackRelease steps;
        steps.lowGainDb = steps.finalGainDb = c.low;
        steps.highGainDb = c.high;
        steps.attack63Ms = 12.0;
        steps.envelopeDb = { c.low, c.high, c.low };
        steps.freqHz = 1000.0;
        const auto reported = reportedSteps (steps);
        // The sine played whatever came out of it.
        EXPECT_EQ (dynamicsTable (reported, nullptr).rows[0][1], "1000") << c.what;
        EXPECT_EQ (dynamicsTable (reported, nullptr).rows[0][2], c.row) << c.what;
        const auto json = dynamicsToJson ({}, reported);
        EXPECT_EQ (static_cast<double> (json["gainLow"]), c.gainLow) << c.what;
        if (c.gainLow == -300.0)
            EXPECT_TRUE (json["attack63Ms"].isVoid()) << c.what;
        else
            EXPECT_EQ (static_cast<double> (json["attack63Ms"]), 12.0) << c.what;
        for (const auto db : reported.envelopeDb)
            EXPECT_EQ (db <= -200.0, c.gainLow == -300.0) << c.what;
    }

    // A static curve whose output was -300 dBFS has no gain, not -300 dB less the input.
    trelka::StaticCurve curve;
    curve.inputDb = { -60.0, -10.0 };
    curve.outputDb = { -300.0, -16.0 };
    curve.gainDb = { -240.0, -6.0 };
    EXPECT_EQ (reportedCurve (curve).gainDb, (std::vector<double> { -300.0, -6.0 }));
}

TEST (DynamicsSection, TimesAreDashesOnlyWhenNotMeasured)
{
    struct Case
    {
        double ms;
        const char* text;
    };
    const Case cases[] = { { -1.0, "-" }, { -0.01, "-" }, { 0.0, "0.0" }, { 12.34, "12.3" }, { 250.0, "250.0" } };
    for (const auto& c : cases)
        EXPECT_EQ (timeText (c.ms), c.text) << c.ms;
}
} // namespace
