#include "engine/StaticCurve.h"

#include "engine/IdentityDevice.h"
#include "tests/engine/ShapingDevices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
constexpr double fs = 48000.0;

// The static curve of a hard knee at thresholdDb with the given ratio and unity gain below.
trelka::StaticCurve hardKnee (double thresholdDb, double ratio, double fromDb, double toDb)
{
    trelka::StaticCurve curve;
    for (auto x = fromDb; x <= toDb; x += 1.0)
    {
        const auto gain = x > thresholdDb ? -(x - thresholdDb) * (1.0 - 1.0 / ratio) : 0.0;
        curve.inputDb.push_back (x);
        curve.outputDb.push_back (x + gain);
        curve.gainDb.push_back (gain);
    }
    return curve;
}

trelka::StaticCurve fromOutputs (const std::vector<double>& inputs, const std::vector<double>& outputs)
{
    trelka::StaticCurve curve;
    curve.inputDb = inputs;
    curve.outputDb = outputs;
    for (size_t i = 0; i < inputs.size(); ++i)
        curve.gainDb.push_back (outputs[i] - inputs[i]);
    return curve;
}

TEST (StaticCurve, StepsAndStimulusLength)
{
    // 997 Hz at 48 kHz: 199 periods in 0.2 s make W = round(199 · 48000 / 997) = 9581 samples;
    // with 0.3 s settle a step lasts 23981 samples, after a lead-in of 4800.
    int rendered = 0;
    trelka::test::ShaperDevice device (fs, [&rendered] (double x, int i, int)
                                       { rendered = std::max (rendered, i + 1); return x; });
    const auto curve = trelka::measureStaticCurve (device, 997.0, -60.0, 0.0, 1.0, 0.3, 0);
    ASSERT_EQ (curve.inputDb.size(), 61u);
    EXPECT_EQ (rendered, 4800 + 61 * 23981);
    EXPECT_EQ (curve.freqHz, 997.0);
    EXPECT_NEAR (curve.inputDb.back(), 0.0, 1e-9);

    struct Case { double from, to, step; size_t count; };
    for (const auto& c : { Case { -10.0, -9.0, 0.05, 11 }, Case { -10.0, -20.0, 1.0, 0 } })
    {
        const auto steps = trelka::measureStaticCurve (device, 997.0, c.from, c.to, c.step, 0.01, 0);
        EXPECT_EQ (steps.inputDb.size(), c.count) << c.step;
        EXPECT_EQ (steps.gainDb.size(), c.count) << c.step;
    }
}

TEST (StaticCurve, FixedGainReadsAtEveryStep)
{
    const auto gain = std::pow (10.0, -6.0 / 20.0);
    trelka::test::ShaperDevice device (fs, [gain] (double x, int, int) { return gain * x; });
    const auto curve = trelka::measureStaticCurve (device, 997.0, -60.0, 0.0, 1.0, 0.05, 0);
    ASSERT_EQ (curve.gainDb.size(), 61u);
    for (size_t i = 0; i < curve.gainDb.size(); ++i)
    {
        EXPECT_NEAR (curve.gainDb[i], -6.0, 0.01) << curve.inputDb[i];
        EXPECT_NEAR (curve.outputDb[i], curve.inputDb[i] - 6.0, 0.01) << curve.inputDb[i];
    }
    const auto fit = trelka::fitCompression (curve);
    EXPECT_FALSE (fit.found);
    EXPECT_NEAR (fit.makeupDb, -6.0, 0.01);
}

TEST (StaticCurve, MeasuredCompressorFitsItsSettings)
{
    // Threshold −20 dB, 4:1, measured with a sine the compressor's detector reads exactly.
    trelka::test::CompressorDevice compressor (fs, 1000.0, -20.0, 4.0, 0.002, 0.05);
    const auto curve = trelka::measureStaticCurve (compressor, 1000.0, -60.0, 0.0, 1.0, 0.1, 0);
    ASSERT_EQ (curve.gainDb.size(), 61u);
    for (size_t i = 0; i < curve.gainDb.size(); ++i)
    {
        const auto x = curve.inputDb[i];
        EXPECT_NEAR (curve.gainDb[i], x > -20.0 ? -0.75 * (x + 20.0) : 0.0, 0.01) << x;
    }
    const auto fit = trelka::fitCompression (curve);
    EXPECT_TRUE (fit.found);
    EXPECT_NEAR (fit.thresholdDb, -20.0, 0.05);
    EXPECT_NEAR (fit.ratio, 4.0, 0.01);
    EXPECT_NEAR (fit.kneeDb, 0.0, 0.1);
    EXPECT_NEAR (fit.makeupDb, 0.0, 0.01);
}

TEST (CompressionFit, IdealHardKnee)
{
    // The points from −15 dB up lie more than 3 dB below unity gain; their line y = x/4 − 15 meets
    // y = x at −20 dB, where the curve's own gain is 0: no knee.
    const auto fit = trelka::fitCompression (hardKnee (-20.0, 4.0, -60.0, 0.0));
    EXPECT_TRUE (fit.found);
    EXPECT_NEAR (fit.thresholdDb, -20.0, 1e-9);
    EXPECT_NEAR (fit.ratio, 4.0, 1e-9);
    EXPECT_NEAR (fit.kneeDb, 0.0, 1e-9);
    EXPECT_NEAR (fit.makeupDb, 0.0, 1e-12);
}

TEST (CompressionFit, NotFoundAndLimitedSlopes)
{
    // Three points are too few, whatever they hold.
    const auto few = trelka::fitCompression (fromOutputs ({ -30, -20, -10 }, { -36, -30, -30 }));
    EXPECT_FALSE (few.found);
    EXPECT_EQ (few.makeupDb, 0.0);
    EXPECT_EQ (few.ratio, 1.0);

    // Gains that never fall 3 dB below the low-level gain: the make-up is that gain.
    const auto flat = trelka::fitCompression (fromOutputs ({ -40, -30, -20, -10, 0 }, { -42, -32, -22, -13, -4 }));
    EXPECT_FALSE (flat.found);
    EXPECT_EQ (flat.makeupDb, -2.0);
    EXPECT_EQ (flat.thresholdDb, 0.0);

    // A line of slope 1.2 (an expander) is limited to 0.999, a flat output (slope 0) to 0.01.
    const auto steep = trelka::fitCompression (fromOutputs ({ -60, -59, -58, -57, -50, -49, -48 },
                                                           { -60, -59, -58, -57, -60, -58.8, -57.6 }));
    EXPECT_TRUE (steep.found);
    EXPECT_NEAR (steep.ratio, 1.0 / 0.999, 1e-12);
    const auto limiter = trelka::fitCompression (fromOutputs ({ -60, -50, -40, -30, -20, -10, 0 },
                                                             { -60, -50, -40, -35, -35, -35, -35 }));
    EXPECT_TRUE (limiter.found);
    EXPECT_NEAR (limiter.ratio, 100.0, 1e-9);
}
} // namespace
