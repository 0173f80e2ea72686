#include "tests/jobs/ReferenceTwin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>

// The bench's own references measured as a twin measures them (a new device for every job, one
// instance for all of them), each refined measurement right after a refined LINEAR sweep at full
// scale: what it reads must be the reference's own answer, not what it still rang with.
namespace
{
using trelka::plugin::MeasurementKind;

using Reference = trelka::test::ReferenceTwin;

constexpr double rate = Reference::rate;

// The comb y[n] = x[n] + g·y[n - 241] with 60 dB of decay in 1 s, at a frequency.
double combGainDb (double hz)
{
    const auto g = std::pow (10.0, -3.0 * 241.0 / rate);
    const auto z = std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * hz * 241.0 / rate);
    return 20.0 * std::log10 (1.0 / std::abs (1.0 - g * z));
}

struct Case
{
    const char* spec;
    double gainDb; // at the test sine, 997 Hz
};

const Case references[] = {
    { "comb:1:241", combGainDb (997.0) },
    { "delay:256", 0.0 },
    { "gain:-6", -6.0 },
};

TEST (MeasuredFromRest, AliasingWorstLinesHoldNoRingOfTheSineBefore)
{
    for (const auto& c : references)
    {
        Reference reference (c.spec);
        const auto lines = reference.measureAfterALoudSweep (MeasurementKind::aliasingWorstLines, -6.0).aliasing;
        ASSERT_EQ (lines.lineHz.size(), 12u) << c.spec;
        for (size_t i = 0; i < lines.lineHz.size(); ++i)
        {
            EXPECT_LE (lines.lineWorstDb[i], -50.0)
                << c.spec << " at " << lines.lineHz[i] << " Hz: " << lines.lineWorstHz[i] << " Hz";
            // The comb's mode next to the sine before, where its ring would show.
            if (i > 0)
            {
                const auto mode = std::round (lines.lineHz[i - 1] * 241.0 / rate) * rate / 241.0;
                if (std::abs (lines.lineWorstHz[i] - mode) < 5.0)
                    EXPECT_LE (lines.lineWorstDb[i], -100.0) << c.spec << " at " << lines.lineHz[i] << " Hz";
            }
        }
    }
}

TEST (MeasuredFromRest, StaticCurveIsOneGainAndThdAgainstLevelIsFlat)
{
    for (const auto& c : references)
    {
        Reference reference (c.spec);
        const auto curve = reference.measureAfterALoudSweep (MeasurementKind::staticCurve, -18.0).staticCurve;
        ASSERT_EQ (curve.gainDb.size(), 61u) << c.spec;
        for (size_t i = 0; i < curve.gainDb.size(); ++i)
            EXPECT_NEAR (curve.gainDb[i], c.gainDb, 0.5) << c.spec << " at " << curve.inputDb[i] << " dBFS";

        // A linear reference adds no harmonics at any level: only the float noise of the render.
        const auto thd = reference.measureAfterALoudSweep (MeasurementKind::thdAgainstLevel, -18.0).thd;
        ASSERT_EQ (thd.thdDb.size(), 31u) << c.spec;
        for (size_t i = 0; i < thd.thdDb.size(); ++i)
            EXPECT_LE (thd.thdDb[i], -120.0) << c.spec << " at " << thd.x[i] << " dBFS";
    }
}
} // namespace
