// What the screen shows of the bench's own references, measured as the twins measure them, against
// their closed forms.

#include "ChartFixtures.h"
#include "MeasuredReference.h"
#include "ShaperTheory.h"
#include "editor/DistortionChart.h"

namespace
{
using namespace trelka::plugin;
using namespace trelka::test;
using trelka::testSineHz;
namespace ui = trelka::ui;

ResultPtr measured (const juce::String& spec, MeasurementKind kind, double levelDb)
{
    MeasuredReference reference (spec);
    auto result = std::make_shared<Twin::Result> (reference.measure (kind, levelDb));
    result->pluginName = spec;
    result->settings.kind = kind;
    result->sampleRate = reference.rate;
    return result;
}

// The highest point a curve draws between two frequencies.
double highestBetween (const ui::Curve& curve, double fromHz, double toHz)
{
    double highest = -1000.0;
    for (size_t i = 0; i < std::min (curve.x.size(), curve.y.size()); ++i)
        if (curve.x[i] >= fromHz && curve.x[i] <= toHz && std::isfinite (curve.y[i]))
            highest = std::max (highest, curve.y[i]);
    return highest;
}

TEST (ReferenceReadings, ASinesLineIsDrawnAtItsLevel)
{
    // A sine of -12 dBFS; the tanh's fundamental is the first Fourier coefficient of its output.
    const auto amplitude = std::pow (10.0, -12.0 / 20.0);
    struct Case { const char* spec; double lineDbfs; };
    const Case cases[] = {
        { "gain:0", -12.0 },
        { "tanh:20", 20.0 * std::log10 (shapeHarmonic ([] (double x) { return std::tanh (20.0 * x) / 20.0; }, amplitude, 1)) },
    };
    for (const auto& c : cases)
    {
        auto input = twoSlots (2, measured (c.spec, MeasurementKind::sineSpectrum, -12.0));
        input.dview = 0;
        const auto plan = planDistortionChart (input);
        ASSERT_EQ (plan.curves.size(), 1u) << c.spec;
        EXPECT_NEAR (highestBetween (plan.curves[0], 0.97 * testSineHz, 1.03 * testSineHz), c.lineDbfs, 0.5) << c.spec;
    }
}
} // namespace
