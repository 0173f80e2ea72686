#include "SectionBench.h"

#include "engine/IdentityDevice.h"
#include "engine/Levels.h"
#include "report/ChartColours.h"
#include "report/ResponseSection.h"
#include "tests/engine/ShapingDevices.h"
#include "tests/engine/TestDevices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>

namespace
{
using namespace trelka::plugin;
using trelka::test::SectionBench;

const juce::StringArray gridLabels { "20", "50", "100", "200", "500", "1k", "2k", "4k", "5k", "8k", "10k", "12k", "16k", "20k" };

// Through wires, with and without B, at a rate whose sweep ends below 16 kHz: four charts in
// their order, fourteen rows, one or two latencies, and "B" null without B.
TEST (ResponseSection, WritesFourChartsATableAndTheLatencies)
{
    struct Case
    {
        double rate;
        bool withB;
        juce::StringArray header;
        const char* latencies;
        const char* at16k; // A's level at 16 kHz: the sweep ends at 0.475 of the rate
    };
    const Case cases[] = {
        { 48000.0, true, { "Hz", "A dB", "A deg", "B dB", "B deg" },
          "  A latency 0 reported / 0 at the peak   B latency 0 reported / 0 at the peak", "0.00" },
        { 48000.0, false, { "Hz", "A dB", "A deg" }, "  A latency 0 reported / 0 at the peak", "0.00" },
        { 32000.0, false, { "Hz", "A dB", "A deg" }, "  A latency 0 reported / 0 at the peak", "n/a" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rate) + (c.withB ? " with B" : " without B"));
        SectionBench bench;
        // A wire, and twice the amplitude: 20 log10 2 = 6.02 dB, no phase.
        trelka::IdentityDevice a (c.rate, 512);
        trelka::test::ShaperDevice b (c.rate, [] (double x, int, int) { return 2.0 * x; });
        const auto console = bench.write ([&] (ReportWriter& w) { w.writeResponse (a, c.withB ? &b : nullptr, -18.0, 1.0); });

        EXPECT_EQ (bench.headings(), juce::StringArray ({ "Frequency response" }));
        EXPECT_EQ (bench.figures(), juce::StringArray ({ "response_magnitude.png", "response_phase.png", "response_group_delay.png",
                                                         "response_impulse.png" }));
        EXPECT_EQ (bench.captions(), juce::StringArray ({ "Magnitude (small signal, exponential sweep)", "Phase", "Group delay",
                                                          "Linear impulse response" }));
        EXPECT_EQ (bench.pngs().size(), 4);

        const auto tables = bench.tables();
        ASSERT_EQ (tables.size(), 1u);
        EXPECT_EQ (tables[0].header, c.header);
        ASSERT_EQ (tables[0].rows.size(), 14u);
        for (size_t i = 0; i < 14; ++i)
        {
            EXPECT_EQ (tables[0].rows[i][0], gridLabels[static_cast<int> (i)]);
            EXPECT_EQ (tables[0].rows[i].size(), c.header.size());
        }
        EXPECT_EQ (tables[0].rows[12][1], c.at16k);
        EXPECT_EQ (tables[0].rows[13][1], c.rate > 44000.0 ? "0.00" : "n/a");
        EXPECT_EQ (tables[0].rows[5][2], "0.0"); // a wire's phase at 1 kHz
        if (c.withB)
        {
            EXPECT_EQ (tables[0].rows[5][3], "6.02");
            EXPECT_EQ (tables[0].rows[5][4], "0.0");
        }

        // The console: heading, table (header and fourteen rows), latencies.
        EXPECT_EQ (console[0], "");
        EXPECT_EQ (console[1], "== Frequency response");
        ASSERT_EQ (console.size(), 2 + 15 + 1);
        EXPECT_EQ (console[17], c.latencies);

        const auto response = bench.json ("response");
        EXPECT_EQ (trelka::test::jsonKeys (response), juce::StringArray ({ "A", "B" }));
        EXPECT_EQ (trelka::test::jsonKeys (response["A"]), juce::StringArray ({ "levelDb", "reportedLatency", "measuredLatency", "freq",
                                                                              "magnitudeDb", "phaseDeg", "groupDelayMs", "foldedDb" }));
        EXPECT_EQ (response["A"]["freq"].size(), 600);
        EXPECT_EQ (static_cast<double> (response["A"]["levelDb"]), -18.0);
        EXPECT_EQ (response["B"].isVoid(), ! c.withB);
    }
}

// A plug-in that reports 64 samples but delays by 65 says so in the legend and on the console.
TEST (ResponseSection, LatencyReportedAndMeasuredStandSideBySide)
{
    SectionBench bench;
    trelka::test::DelayDevice a (48000.0, 65, 64);
    const auto console = bench.write ([&] (ReportWriter& w) { w.writeResponse (a, nullptr, -18.0, 1.0); });
    EXPECT_TRUE (console.contains ("  A latency 64 reported / 65 at the peak"));
    EXPECT_EQ (static_cast<int> (bench.json ("response")["A"]["reportedLatency"]), 64);
    EXPECT_EQ (static_cast<int> (bench.json ("response")["A"]["measuredLatency"]), 65);

    trelka::FrequencyResponse result;
    result.reportedLatency = 64;
    result.measuredLatency = 65;
    const auto charts = responseCharts (result, nullptr, "A: Gain   |   48.0 kHz   |   sweep -18 dBFS");
    ASSERT_EQ (charts[0].spec.series.size(), 1u);
    EXPECT_EQ (charts[0].spec.series[0].name, "A latency 64 reported / 65 at the peak");
    EXPECT_EQ (charts[0].spec.subtitle, "A: Gain   |   48.0 kHz   |   sweep -18 dBFS");
}

// The delays beyond the reported latencies, as the response found them, give the lag the null
// test looks for B at; without a clear arrival of either there is none to give, and the legend
// says so rather than a latency of -1 sample.
TEST (ResponseSection, MeasuredDelaysGiveTheNullLag)
{
    struct Case
    {
        int reportedA, measuredA, reportedB, measuredB;
        int lag;
        const char* textB;
    };
    const Case cases[] = {
        { 0, 0, 0, 48000, -48000, "latency 0 reported / 48000 at the peak" },   // an effect delay of 1 s in B
        { 0, 96000, 0, 0, 96000, "latency 0 reported / 0 at the peak" },        // and of 2 s in A
        { 256, 256, 0, 0, 0, "latency 0 reported / 0 at the peak" },            // a latency reported is compensated
        { 64, 65, 0, 10, -9, "latency 0 reported / 10 at the peak" },
        { 0, 0, 0, -1, 0, "latency 0 reported / no clear arrival" },           // B silent
        { 0, -1, 0, 48000, 0, "latency 0 reported / 48000 at the peak" },
    };
    for (const auto& c : cases)
    {
        trelka::FrequencyResponse a, b;
        a.reportedLatency = c.reportedA;
        a.measuredLatency = c.measuredA;
        b.reportedLatency = c.reportedB;
        b.measuredLatency = c.measuredB;
        EXPECT_EQ (nullLagOf (a, b), c.lag) << c.textB;
        EXPECT_EQ (latencyText (b), c.textB);
    }
}

TEST (ResponseSection, ChartsDrawBOnlyWithB)
{
    trelka::FrequencyResponse a, b;
    a.impulseMs = { -2.0, 0.0, 20.0 };
    a.impulse = { 0.0, 1.0, 0.0 };
    b.impulseMs = { -2.0, 40.0 };
    b.impulse = { 0.0, 0.0 };

    struct Case
    {
        const trelka::FrequencyResponse* b;
        juce::StringArray names[4];
    };
    const Case cases[] = {
        { &b, { { "A latency 0 reported / 0 at the peak", "B latency 0 reported / 0 at the peak" }, { "A", "B" }, { "A", "B" }, { "A", "B" } } },
        { nullptr, { { "A latency 0 reported / 0 at the peak" }, { "A" }, { "A" }, { "A" } } },
    };
    for (const auto& c : cases)
    {
        const auto charts = responseCharts (a, c.b, "S");
        ASSERT_EQ (charts.size(), 4u);
        for (size_t i = 0; i < 4; ++i)
        {
            juce::StringArray names;
            for (const auto& series : charts[i].spec.series)
                names.add (series.name);
            EXPECT_EQ (names, c.names[i]) << charts[i].name;
        }
        // The impulse's time axis is A's, however long B's is.
        EXPECT_FALSE (charts[3].spec.logX);
        EXPECT_EQ (charts[3].spec.xMin, -2.0);
        EXPECT_EQ (charts[3].spec.xMax, 20.0);
    }
}

// No impulse times: the axis runs from 0 to 1 and A's curve has no point.
TEST (ResponseSection, AnEmptyImpulseGivesAnEmptyChartFromZeroToOne)
{
    const auto impulse = responseCharts (trelka::FrequencyResponse {}, nullptr, "S")[3];
    EXPECT_EQ (impulse.name, "response_impulse");
    EXPECT_EQ (impulse.spec.xMin, 0.0);
    EXPECT_EQ (impulse.spec.xMax, 1.0);
    ASSERT_EQ (impulse.spec.series.size(), 1u);
    EXPECT_TRUE (impulse.spec.series[0].xs.empty());
}

// A B that gives nothing has no phase and no delay: its charts draw no point of them, and
// results.json has null for them (and the no-level mark for its level), never the 0 that silence
// computes to.
TEST (ResponseSection, WhereNothingCameOutThereIsNoPhaseOrDelay)
{
    trelka::IdentityDevice wire (48000.0, 512);
    trelka::test::ShaperDevice silent (48000.0, [] (double, int, int) { return 0.0; });
    const auto sweep = reportSweep (-18.0, 1.0, 3);
    const auto a = trelka::measureFrequencyResponse (wire, sweep, 0);
    const auto b = trelka::measureFrequencyResponse (silent, sweep, 0);

    const auto charts = responseCharts (a, &b, "wire against silence");
    for (const size_t chart : { size_t { 1 }, size_t { 2 } }) // phase, group delay
    {
        const auto& series = charts[chart].spec.series;
        ASSERT_EQ (series.size(), 2u) << chart;
        EXPECT_TRUE (std::any_of (series[0].ys.begin(), series[0].ys.end(), [] (double y) { return std::isfinite (y); })) << chart;
        EXPECT_TRUE (std::none_of (series[1].ys.begin(), series[1].ys.end(), [] (double y) { return std::isfinite (y); })) << chart;
    }

    const auto json = responseToJson (b);
    for (const auto* key : { "magnitudeDb", "phaseDeg", "groupDelayMs" })
    {
        const auto* values = json[key].getArray();
        ASSERT_NE (values, nullptr) << key;
        ASSERT_FALSE (values->isEmpty()) << key;
        for (const auto& value : *values)
        {
            if (juce::String (key) == "magnitudeDb")
                ASSERT_EQ (static_cast<double> (value), trelka::noLevelDb) << key;
            else
                ASSERT_TRUE (value.isVoid()) << key;
        }
    }
}

// A delay of 50 ms reported as no latency: its phase, -360 degrees x f x 0.05, passes -300 below
// 17 Hz and reaches -360 000 at 20 kHz. Every one of those is a value, in the table and on the
// chart; -300 is the mark of no level only where the chart's values are levels.
TEST (ResponseSection, APhaseUnderMinus300IsAValue)
{
    trelka::test::DelayDevice delay (48000.0, 2400, 0);
    auto sweep = reportSweep (-18.0, 1.0, 1);
    const auto response = trelka::measureFrequencyResponse (delay, sweep, 0);
    ASSERT_EQ (response.measuredLatency, 2400);

    const auto table = responseTable (response, nullptr);
    for (size_t i = 0; i < frequencyGrid.size(); ++i)
    {
        // To 0.1 degree under 1000, to whole degrees from there (see phaseText).
        const auto expected = -360.0 * frequencyGrid[i] * 0.05;
        EXPECT_NEAR (table.rows[i][2].getDoubleValue(), expected, std::abs (expected) < 1000.0 ? 0.05 : 0.5) << table.rows[i][2];
    }

    const auto charts = responseCharts (response, nullptr, "a delay");
    EXPECT_TRUE (charts[0].spec.yIsLevel);
    for (const size_t chart : { size_t { 1 }, size_t { 2 }, size_t { 3 } }) // phase, group delay, impulse
        EXPECT_FALSE (charts[chart].spec.yIsLevel) << chart;
    EXPECT_LT (chartYRange (charts[1].spec).low, -360000.0);
}

// Where folded products crossing the arrival move a response, the magnitude's caption says how
// far under (or over) it the closest lie and from where, the chart veils those bands in the slot's
// colour under the same words, and results.json has their level beside the curves. A clean
// response says nothing, is not veiled and has null there; one read over its whole window an
// empty array, as the harmonics' foldedDbc.
TEST (ResponseSection, FoldedProductsThatMoveTheResponseAreMarked)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    // Flat at -6 dB in bins of 10 Hz up to 20 kHz, on a grid of four octaves from 1 kHz.
    const auto response = [] (std::vector<double> foldedDb)
    {
        trelka::FrequencyResponse r;
        r.freq = { 1000.0, 2000.0, 4000.0, 8000.0 };
        r.magnitudeDb.assign (4, -6.0);
        r.phaseDeg.assign (4, 0.0);
        r.groupDelayMs.assign (4, 0.0);
        r.foldedDb = std::move (foldedDb);
        auto bins = std::make_shared<trelka::ResponseBins>();
        bins->firstHz = 10.0;
        bins->binHz = 10.0;
        bins->magnitudeDb.assign (2000, -6.0);
        bins->phaseDeg.assign (2000, 0.0);
        bins->groupDelayMs.assign (2000, 0.0);
        r.bins = bins;
        return r;
    };
    const std::vector<double> clean (4, nan);

    struct Case
    {
        std::vector<double> foldedA, foldedB;
        const char* note; // after "Magnitude (small signal, exponential sweep) - "
        int veiledSlot;   // -1: none
        // Each grid point covers the bins half way (on the log axis) to its neighbours, up to the
        // grid's end.
        std::vector<std::pair<double, double>> bands;
    };
    const Case cases[] = {
        { { nan, -20.4, nan, -7.6 }, clean, "A folded products, up to 8 dB under it, move the response from 2 kHz", 0,
          { { 1414.2, 2828.4 }, { 5656.9, 8000.0 } } }, // sqrt (1000 x 2000), sqrt (2000 x 4000); sqrt (4000 x 8000)
        { clean, { nan, nan, nan, 8.6 }, "B folded products, up to 9 dB over it, move the response from 8 kHz", 1, { { 5656.9, 8000.0 } } },
        { clean, clean, "", -1, {} },
        { {}, {}, "", -1, {} }, // read over their whole windows
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.note);
        const auto a = response (c.foldedA);
        const auto b = response (c.foldedB);
        const auto magnitude = responseCharts (a, &b, "S")[0];
        const juce::String note (c.note);
        EXPECT_EQ (magnitude.caption, "Magnitude (small signal, exponential sweep)" + (note.isEmpty() ? juce::String() : " - " + note));

        const auto& series = magnitude.spec.series;
        ASSERT_EQ (series.size(), c.veiledSlot < 0 ? 2u : 3u);
        if (c.veiledSlot >= 0)
        {
            const auto& veil = series[2];
            EXPECT_EQ (veil.name, note);
            EXPECT_EQ (veil.colour.withAlpha (1.0f), seriesColour (c.veiledSlot));
            ASSERT_FALSE (veil.xs.empty());
            for (size_t i = 0; i < veil.xs.size(); ++i)
            {
                const auto x = veil.xs[i];
                const auto inBand = std::any_of (c.bands.begin(), c.bands.end(), [x] (const auto& band)
                                                 { return band.first < x && x <= band.second; });
                EXPECT_EQ (std::isfinite (veil.ys[i]), inBand) << x;
                if (inBand)
                    EXPECT_EQ (veil.ys[i], -6.0) << x;
            }
        }

        for (const auto& [response, folded] : { std::pair { &a, &c.foldedA }, std::pair { &b, &c.foldedB } })
        {
            const auto json = responseToJson (*response)["foldedDb"];
            ASSERT_TRUE (json.isArray());
            const auto numbers = trelka::test::jsonNumbers (json);
            ASSERT_EQ (numbers.size(), folded->size());
            for (size_t i = 0; i < numbers.size(); ++i)
            {
                if (std::isnan ((*folded)[i]))
                    EXPECT_TRUE (json[static_cast<int> (i)].isVoid()) << i;
                else
                    EXPECT_EQ (numbers[i], (*folded)[i]) << i;
            }
        }
    }
}

// An unwrapped phase in the tens of thousands of degrees counts turns: a tenth of a degree there
// says nothing, so from 1000 on it is written whole.
TEST (ResponseSection, APhaseIsWrittenToATenthOfADegreeUnderAThousand)
{
    const struct
    {
        double degrees;
        const char* text;
    } cases[] = {
        { 57203.04, "57203" }, { -151195.4, "-151195" }, { -999.94, "-999.9" }, { 12.34, "12.3" }, { 0.0, "0.0" },
        { std::nan (""), "n/a" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (phaseText (c.degrees), c.text) << c.degrees;
}

// A response whose group delay is 10 ms but for notches that spike to -56 000 ms over a bin or
// two: the chart is scaled to the 10 ms and says that the spikes run off it; a delay without
// spikes keeps its range and says nothing.
TEST (ResponseSection, NotchSpikesDoNotScaleTheGroupDelayChart)
{
    trelka::FrequencyResponse response;
    for (int i = 0; i < 600; ++i)
    {
        response.freq.push_back (10.0 * std::pow (2000.0, i / 599.0));
        response.magnitudeDb.push_back (0.0);
        response.phaseDeg.push_back (0.0);
        response.groupDelayMs.push_back (i % 100 == 50 ? -56000.0 : 10.0 + 0.001 * i);
    }
    const auto span = typicalDelaySpan (response.groupDelayMs);
    ASSERT_TRUE (span.has_value());
    // 2nd to 98th percentile: 10.0 to about 10.6, widened by that span on each side.
    EXPECT_GT (span->low, 9.0);
    EXPECT_LT (span->high, 12.0);

    auto delay = responseCharts (response, nullptr, "S")[2].spec;
    auto range = chartYRange (delay);
    EXPECT_GT (range.low, -5.0);
    EXPECT_LT (range.high, 20.0);
    EXPECT_EQ (delay.notes, std::vector<juce::String> { "spikes at notches run off the chart" });

    for (auto& v : response.groupDelayMs)
        if (v < 0.0)
            v = 10.0;
    delay = responseCharts (response, nullptr, "S")[2].spec;
    EXPECT_TRUE (delay.notes.empty());
    EXPECT_FALSE (typicalDelaySpan ({ std::nan (""), std::nan ("") }).has_value());
}
} // namespace
