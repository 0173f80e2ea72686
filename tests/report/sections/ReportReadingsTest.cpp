// What the report's sections make of the bench's own references, measured as the report measures
// them, against their closed forms.

#include "MeasuredReference.h"
#include "ShaperTheory.h"
#include "report/SineSection.h"

#include <gtest/gtest.h>

namespace
{
using namespace trelka::plugin;
using trelka::test::MeasuredReference;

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
