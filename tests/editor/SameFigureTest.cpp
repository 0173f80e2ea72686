// One quantity, one figure: what the pointer reads on the screen, what the report's table prints
// and what results.json holds of the same measurement, held against theory and each other.

#include "ChartFixtures.h"
#include "tests/ReferenceTwin.h"
#include "editor/HarmonicsChart.h"
#include "engine/FloatNoise.h"
#include "editor/LinearChart.h"
#include "editor/StatusLines.h"
#include "report/HarmonicsSection.h"
#include "report/SineSection.h"
#include "references/BiquadDesign.h"
#include "report/ReportValues.h"
#include "report/ResponseSection.h"
#include "tests/report/JsonReading.h"
#include "StatusFixtures.h"

#include <numbers>

namespace
{
using namespace trelka::plugin;
using namespace trelka::test;
namespace ui = trelka::ui;

constexpr int phaseView = 1;
constexpr int harmonicsTab = 1, distortionTab = 2;
constexpr double rate = ReferenceTwin::rate;

// A result of `plugin` measured as the screen measures it, refined.
ResultPtr shownResult (ReferenceTwin& twin, const char* plugin, MeasurementKind kind, double levelDb)
{
    auto result = std::make_shared<Twin::Result> (twin.measure (kind, levelDb));
    result->pluginName = plugin;
    result->settings.kind = kind;
    result->sampleRate = rate;
    return result;
}

// The response as the report measures it: its own sweep of 8 s at -18 dBFS.
trelka::FrequencyResponse reportResponse (ReferenceTwin& twin)
{
    return trelka::measureFrequencyResponse (*twin.device(), reportSweep (-18.0, 8.0, 1), 0);
}

// The table's row at `hz` (one of frequencyGrid).
juce::StringArray tableRow (const SectionTable& table, double hz)
{
    const auto at = std::find (frequencyGrid.begin(), frequencyGrid.end(), hz);
    EXPECT_NE (at, frequencyGrid.end()) << hz;
    return table.rows[static_cast<size_t> (at - frequencyGrid.begin())];
}

// results.json's phase at hz, between its grid's points.
double jsonPhaseAt (const juce::var& json, double hz)
{
    return interpolateLogFrequency (jsonNumbers (json["freq"]), jsonNumbers (json["phaseDeg"]), hz);
}

// Effect delays without their dry signal and without a latency reported: a delay of T seconds
// turns the phase by -360 degrees x f x T, so it falls with frequency on the pointer, in the
// report's table and in results.json alike (the delay's turns count from 0 Hz).
TEST (SameFigure, ALongDelaysPhaseFallsWithFrequencyEverywhere)
{
    struct Case
    {
        const char* plugin;
        double seconds;
    };
    const Case delays[] = {
        { "vst3:TrelkaTestDelay250ms", 0.25 },
        { "vst3:TrelkaTestDelay1s", 1.0 },
        { "vst3:TrelkaTestDelay2s", 2.0 },
    };
    for (const auto& c : delays)
    {
        SCOPED_TRACE (c.plugin);
        ReferenceTwin twin (c.plugin);
        auto input = twoSlots (0, shownResult (twin, c.plugin, MeasurementKind::response, -18.0));
        input.view = phaseView;
        const auto plan = planLinearChart (input);
        ASSERT_EQ (plan.curves.size(), 1u);
        // The chart's range holds the whole fall, to -360 x 20 kHz x T.
        const auto range = ui::Chart::fitYAxis (plan.curves, *plan.xAxis, *plan.yAxis, plan.symmetric, plan.steps);
        EXPECT_LE (range.min, -360.0 * 20000.0 * c.seconds);
        EXPECT_GE (range.max, -360.0 * 20.0 * c.seconds);

        const auto reported = reportResponse (twin);
        ASSERT_EQ (reported.measuredLatency, static_cast<int> (c.seconds * rate));
        const auto table = responseTable (reported, nullptr);
        const auto json = responseToJson (reported);

        for (const auto hz : { 100.0, 1000.0, 10000.0 })
        {
            const auto theory = -360.0 * hz * c.seconds;
            const auto tolerance = 0.01 * std::abs (theory);
            EXPECT_NEAR (plan.curves[0].valueAt (hz, true), theory, tolerance) << "pointer at " << hz << " Hz";
            EXPECT_NEAR (tableRow (table, hz)[2].getDoubleValue(), theory, tolerance) << "table at " << hz << " Hz";
            EXPECT_NEAR (jsonPhaseAt (json, hz), theory, tolerance) << "results.json at " << hz << " Hz";
        }
        for (const auto& row : table.rows)
            EXPECT_NE (row[2], "n/a") << row[0] << " Hz";
    }
}

// A low-pass at 20 Hz, Q 0.7071: its impulse rises over 132 samples, which is no delay. Its phase
// runs from -90 degrees at 20 Hz to -180 at the top, in results.json as in the table and as its
// theory says.
TEST (SameFigure, ALowPasssPhaseIsItsOwnInResultsAndTable)
{
    ReferenceTwin twin ("lowpass:20:0.7071");
    const auto reported = reportResponse (twin);
    const auto table = responseTable (reported, nullptr);
    const auto json = responseToJson (reported);
    const auto filter = trelka::makeLowPassFilter (rate, 20.0, 0.7071);
    for (const auto hz : frequencyGrid)
    {
        const auto theory = std::arg (filter.response (hz, rate)) * 180.0 / std::numbers::pi;
        const auto inJson = jsonPhaseAt (json, hz);
        EXPECT_NEAR (inJson, theory, 1.0) << hz << " Hz";
        EXPECT_NEAR (inJson, tableRow (table, hz)[2].getDoubleValue(), 1.0) << hz << " Hz";
    }
}

// A notch 2 Hz wide at 20 Hz (a bell of Q 10, -24 dB) around its bottom, at 44.1 and 48 kHz: the
// pointer (the screen's sweep of 4 s), the report's table and results.json (the report's own of
// 8 s) read each frequency's level and phase within 0.02 dB and 0.5 degrees of the filter's own
// response, so one figure at one frequency. 19.8 Hz, under the grid, has the pointer's figure alone;
// results.json's first three points are 20, 20.232 and 20.467 Hz, the table's first row 20 Hz.
TEST (SameFigure, ANotchAtTheBottomReadsItsTheoryEverywhere)
{
    const char* plugin = "peak:20:10:-24";
    for (const auto sampleRate : { 44100.0, 48000.0 })
    {
        SCOPED_TRACE (sampleRate);
        ReferenceTwin twin (plugin, sampleRate);
        const auto filter = trelka::makePeakFilter (sampleRate, 20.0, 10.0, -24.0);
        const auto theoryDb = [&] (double hz) { return 20.0 * std::log10 (std::abs (filter.response (hz, sampleRate))); };
        const auto theoryDeg = [&] (double hz) { return std::arg (filter.response (hz, sampleRate)) * 180.0 / std::numbers::pi; };
        constexpr double toleranceDb = 0.02, toleranceDeg = 0.5;

        auto shown = shownResult (twin, plugin, MeasurementKind::response, -18.0);
        shown->sampleRate = sampleRate;
        auto input = twoSlots (0, shown);
        const auto level = planLinearChart (input);
        input.view = phaseView;
        const auto phase = planLinearChart (input);
        ASSERT_EQ (level.curves.size(), 1u);
        ASSERT_EQ (phase.curves.size(), 1u);

        const auto reported = reportResponse (twin);
        const auto json = responseToJson (reported);
        const auto jsonHz = jsonNumbers (json["freq"]);
        ASSERT_GE (jsonHz.size(), 3u);
        const double points[] = { 19.8, jsonHz[0], jsonHz[1], jsonHz[2] };
        EXPECT_NEAR (points[2], 20.232, 0.001);
        EXPECT_NEAR (points[3], 20.467, 0.001);
        for (const auto hz : points)
        {
            EXPECT_NEAR (level.curves[0].valueAt (hz, true), theoryDb (hz), toleranceDb) << "pointer at " << hz << " Hz";
            EXPECT_NEAR (phase.curves[0].valueAt (hz, true), theoryDeg (hz), toleranceDeg) << "pointer at " << hz << " Hz";
        }
        for (size_t j = 0; j < 3; ++j)
        {
            EXPECT_NEAR (jsonNumbers (json["magnitudeDb"])[j], theoryDb (jsonHz[j]), toleranceDb) << "results.json at " << jsonHz[j] << " Hz";
            EXPECT_NEAR (jsonNumbers (json["phaseDeg"])[j], theoryDeg (jsonHz[j]), toleranceDeg) << "results.json at " << jsonHz[j] << " Hz";
        }
        const auto row = tableRow (responseTable (reported, nullptr), 20.0);
        EXPECT_NEAR (row[1].getDoubleValue(), theoryDb (20.0), toleranceDb) << "table";
        EXPECT_NEAR (row[2].getDoubleValue(), theoryDeg (20.0), toleranceDeg) << "table";
    }
}

// A bit-exact plug-in (a delay of whole samples at unity gain): its harmonics, branches and THD are
// the float noise of the render. The screen draws no curve of them and says so; the report's
// charts say the same words, its tables "float noise" and results.json null beside the floor.
// Its THD counts the same orders on the screen and in the report, and each says which.
TEST (SameFigure, ABitExactPlugInsHarmonicsAreTheFloatNoiseEverywhere)
{
    const char* plugin = "vst3:TrelkaTestDelay250ms";
    ReferenceTwin twin (plugin);

    const auto shown = shownResult (twin, plugin, MeasurementKind::harmonics, -18.0);
    auto input = twoSlots (harmonicsTab, shown);
    const auto harmonicsView = planHarmonicsChart (input);
    input.hview = 1;
    const auto branchesView = planHarmonicsChart (input);
    EXPECT_TRUE (harmonicsView.curves.empty());
    EXPECT_TRUE (branchesView.curves.empty());
    EXPECT_EQ (harmonicsView.viewMessage, "Harmonics under -150 dBc at every frequency: the float noise of the arithmetic");
    EXPECT_EQ (branchesView.viewMessage, "Branches under -150 dBc at every frequency: the float noise of the arithmetic");
    EXPECT_EQ (trelka::thdName (shown->response), "THD H2-H9");

    const auto reported = trelka::measureFrequencyResponse (*twin.device(), reportSweep (-18.0, 8.0, trelka::refinedHarmonicOrders), 0);
    const auto charts = harmonicsLevelCharts (-18.0, reported, nullptr, "S");
    EXPECT_TRUE (std::find (charts[0].spec.notes.begin(), charts[0].spec.notes.end(), "A: " + harmonicsView.viewMessage)
                 != charts[0].spec.notes.end());
    EXPECT_TRUE (std::find (charts[1].spec.notes.begin(), charts[1].spec.notes.end(), "A: " + branchesView.viewMessage)
                 != charts[1].spec.notes.end());
    EXPECT_EQ (harmonicsTableHeader (trelka::refinedHarmonicOrders, false)[harmonicsTableHeader (trelka::refinedHarmonicOrders, false).size() - 1], "A THD H2-H9");
    // Columns H2, H3, H4 and THD; an order above the sweep's reach is not measured.
    const auto rows = harmonicsTableRows (-18.0, reported, nullptr);
    for (size_t i = 0; i < rows.size(); ++i)
        for (int order = 2; order <= 5; ++order)
        {
            const auto measured = order == 5 || order * harmonicsTableFrequencies[i] <= trelka::highestHarmonicHz (reported.endHz, twin.sampleRate);
            EXPECT_EQ (rows[i][order], measured ? "float noise" : "n/a") << rows[i][1] << " Hz, column " << order;
        }

    const auto json = harmonicsToJson (reported);
    EXPECT_EQ (static_cast<double> (json["floatNoiseDb"]), trelka::floatNoiseDb);
    for (const auto& key : { "harmonicDbc", "hammersteinDb" })
        for (int k = juce::String (key) == "hammersteinDb" ? 1 : 0; k < json[key].size(); ++k)
            for (const auto db : jsonNumbers (json[key][k]))
                EXPECT_TRUE (std::isnan (db)) << key << " " << k << ": " << db;
    for (const auto db : jsonNumbers (json["thdDbc"]))
        EXPECT_TRUE (std::isnan (db)) << "THD: " << db;

    // Its sine: the screen's status and the report's table and results.json.
    auto status = trelka::test::aLoaded();
    status.tab = tabFromValue (distortionTab);
    status.viewKind = MeasurementKind::sineSpectrum;
    status.resultA = shownResult (twin, plugin, MeasurementKind::sineSpectrum, -12.0);
    EXPECT_TRUE (buildStatusLines (status).joinIntoString ("\n").contains ("THD FLOAT NOISE, UNDER -150 DB  -  "));
    trelka::SineSettings settings;
    settings.freqHz = trelka::testSineHz;
    settings.levelDb = -12.0;
    const auto sine = reportedSine (trelka::measureSine (*twin.device(), settings, 0));
    const auto row = sineTableRow ("A", sine);
    EXPECT_EQ (row[3], "float noise");
    EXPECT_EQ (row[4], "float noise");
    EXPECT_TRUE (sineToJson (sine)["thdDb"].isVoid());
}
} // namespace
