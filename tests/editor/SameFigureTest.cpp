// One quantity, one figure: what the pointer reads on the screen, what the report's table prints
// and what results.json holds of the same measurement, held against theory and each other.

#include "ChartFixtures.h"
#include "tests/ReferenceTwin.h"
#include "editor/LinearChart.h"
#include "references/BiquadDesign.h"
#include "report/ReportValues.h"
#include "report/ResponseSection.h"
#include "tests/report/JsonReading.h"

#include <numbers>

namespace
{
using namespace trelka::plugin;
using namespace trelka::test;
namespace ui = trelka::ui;

constexpr int phaseView = 1;
constexpr double rate = ReferenceTwin::rate;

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
        auto shown = std::make_shared<Twin::Result> (twin.measure (MeasurementKind::response, -18.0));
        shown->pluginName = c.plugin;
        shown->settings.kind = MeasurementKind::response;
        shown->sampleRate = rate;
        auto input = twoSlots (0, shown);
        input.view = phaseView;
        const auto plan = planLinearChart (input);
        ASSERT_EQ (plan.curves.size(), 1u);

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
} // namespace
