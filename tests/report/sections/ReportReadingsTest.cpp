// What the report's sections make of the bench's own references, measured as the report measures
// them, against their closed forms: the response table and chart at the response's full
// resolution and a sine's line at its level.

#include "MeasuredReference.h"
#include "ShaperTheory.h"
#include "report/ResponseSection.h"
#include "report/SineSection.h"

#include <gtest/gtest.h>

namespace
{
using namespace trelka::plugin;
using trelka::test::MeasuredReference;

trelka::FrequencyResponse measuredResponse (const juce::String& spec, int highestOrder)
{
    MeasuredReference reference (spec);
    return trelka::measureFrequencyResponse (*reference.device(), reportSweep (-18.0, 8.0, highestOrder), 0);
}

double degrees (std::complex<double> h)
{
    return std::arg (h) * 180.0 / juce::MathConstants<double>::pi;
}

TEST (ReportReadings, TheResponseTableReadsTheResponseAtItsFrequencies)
{
    // The comb's modes are 2 Hz wide every 199 Hz: a table read off a 600-point grid lands on
    // their slopes (1 kHz read 20.90 dB for 17.52). Every row is the comb's own 1 / (1 - g·z^-241).
    const auto comb = responseTable (measuredResponse ("comb:1:241", 1), nullptr);
    ASSERT_EQ (comb.rows.size(), frequencyGrid.size());
    for (size_t i = 0; i < frequencyGrid.size(); ++i)
    {
        const auto f = frequencyGrid[i];
        EXPECT_NEAR (comb.rows[i][1].getDoubleValue(), trelka::test::combGainDb (f), 0.2) << f << " Hz";
        EXPECT_NEAR (comb.rows[i][2].getDoubleValue(), degrees (trelka::test::combResponse (f)), 0.5) << f << " Hz";
    }

    // A bell of Q 10 is 100 Hz wide: at its centre exactly its gain, and no phase.
    const auto bell = responseTable (measuredResponse ("peak:1000:10:24", 1), nullptr);
    EXPECT_EQ (bell.rows[5], juce::StringArray ({ "1k", "24.00", "0.0" }));
}

TEST (ReportReadings, TheResponseChartDrawsEveryModeOfTheCombAtItsTop)
{
    const auto charts = responseCharts (measuredResponse ("comb:1:241", 1), nullptr, {});
    const auto& series = charts[0].spec.series[0];
    const auto top = trelka::test::combGainDb (0.0); // 29.35 dB
    const auto spacing = 48000.0 / 241.0;
    for (int n = 1; n * spacing < 20000.0; ++n)
    {
        double drawn = -1000.0;
        for (size_t i = 0; i < series.xs.size(); ++i)
            if (std::abs (series.xs[i] - n * spacing) < 0.5 * spacing)
                drawn = std::max (drawn, series.ys[i]);
        EXPECT_NEAR (drawn, top - 0.45, 0.55) << "mode " << n; // from 1 dB under the top up to 0.1 above
    }
}

TEST (ReportReadings, ASinesLineIsDrawnAtItsLevel)
{
    const auto amplitude = std::pow (10.0, -12.0 / 20.0);
    struct Case { const char* spec; double lineDbfs; };
    const Case cases[] = {
        { "gain:0", -12.0 },
        { "tanh:20", 20.0 * std::log10 (trelka::test::shapeHarmonic ([] (double x) { return std::tanh (20.0 * x) / 20.0; }, amplitude, 1)) },
    };
    for (const auto& c : cases)
    {
        MeasuredReference reference (c.spec);
        trelka::SineSettings settings; // the report's
        settings.freqHz = trelka::testSineHz;
        settings.levelDb = -12.0;
        const auto analysis = trelka::measureSine (*reference.device(), settings, 0);
        const auto chart = sineChart (trelka::testSineHz, -12.0, 48000.0, analysis, nullptr, {});
        const auto& series = chart.spec.series[0];
        double line = -1000.0;
        for (size_t i = 0; i < series.xs.size(); ++i)
            if (std::abs (series.xs[i] / trelka::testSineHz - 1.0) < 0.03)
                line = std::max (line, series.ys[i]);
        EXPECT_NEAR (line, c.lineDbfs, 0.5) << c.spec;
    }
}
} // namespace
