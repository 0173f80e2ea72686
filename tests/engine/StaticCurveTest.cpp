#include "engine/StaticCurve.h"

#include "engine/IdentityDevice.h"
#include "tests/engine/ShapingDevices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
constexpr double fs = 48000.0;

// The static curve of a compressor stepped from fromDb to 0 dBFS: unity gain plus makeupDb below
// the knee, 1/ratio above it, and over a knee of kneeDb around the threshold the usual quadratic
// blend, whose gain at the threshold lies (1 - 1/ratio) kneeDb / 8 under the make-up.
trelka::StaticCurve compressorCurve (double thresholdDb, double ratio, double kneeDb, double makeupDb, double fromDb = -60.0,
                                     double stepDb = 1.0)
{
    const auto slope = 1.0 - 1.0 / ratio;
    trelka::StaticCurve curve;
    for (auto x = fromDb; x <= 1e-9; x += stepDb)
    {
        auto gain = makeupDb;
        if (2.0 * (x - thresholdDb) >= kneeDb)
            gain -= slope * (x - thresholdDb);
        else if (2.0 * (x - thresholdDb) > -kneeDb)
            gain -= slope * std::pow (x - thresholdDb + kneeDb / 2.0, 2.0) / (2.0 * kneeDb);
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

// A limiter of 165:1 measured in 1 dB steps: a line flatter than the fit gives, so the ratio read is
// 100 or more, not 100.
TEST (StaticCurve, MeasuredLimiterReadsARatioOfAHundredOrMore)
{
    trelka::test::CompressorDevice limiter (fs, 1000.0, -20.0, 165.0, 0.002, 0.05);
    const auto fit = trelka::fitCompression (trelka::measureStaticCurve (limiter, 1000.0, -60.0, 0.0, 1.0, 0.1, 0));
    EXPECT_TRUE (fit.found);
    EXPECT_TRUE (fit.ratioOrMore);
    EXPECT_EQ (fit.ratio, 100.0);
    EXPECT_NEAR (fit.thresholdDb, -20.0, 0.1);
    // (1 - 1/165) · 20 dB at 0 dBFS.
    EXPECT_NEAR (fit.fallDb, 20.0 * 164.0 / 165.0, 0.02);
}

// The fit reads a compressor's settings from the uncompressed part of its curve where there is
// one, and says the whole curve is compressed where there is none: then the threshold is at or
// below the quietest step and the gain there is the least the make-up can be.
TEST (CompressionFit, ReadsTheSettingsOrSaysTheWholeCurveIsCompressed)
{
    struct Case
    {
        const char* what;
        trelka::StaticCurve curve;
        bool throughout;
        double thresholdDb, ratio, kneeDb, makeupDb;
        double tolerance; // for threshold, ratio and knee
    };
    const Case cases[] = {
        // The points from -15 dB up lie more than 3 dB under unity; their line y = x/4 - 15 meets
        // y = x at -20 dB, where the curve's own gain is 0: no knee.
        { "hard knee at -20, 4:1", compressorCurve (-20.0, 4.0, 0.0, 0.0), false, -20.0, 4.0, 0.0, 0.0, 1e-9 },
        { "hard knee at -40, 2:1, +6 dB", compressorCurve (-40.0, 2.0, 0.0, 6.0), false, -40.0, 2.0, 0.0, 6.0, 1e-9 },
        { "hard knee one step up", compressorCurve (-59.0, 4.0, 0.0, 0.0), false, -59.0, 4.0, 0.0, 0.0, 1e-9 },
        // Steps of 6 dB: -60 is the only step under the threshold, and it is level. Between -60 and
        // -54 the curve is read as a straight line, -1.125 dB at -57: a knee of 8 · 1.125 / 0.75.
        { "hard knee between coarse steps", compressorCurve (-57.0, 4.0, 0.0, 0.0, -60.0, 6.0), false, -57.0, 4.0, 12.0, 0.0,
          1e-9 },
        // The line also takes in the last step of the knee, which lies a little above it.
        { "soft knee of 10 dB at -20", compressorCurve (-20.0, 4.0, 10.0, 0.0), false, -20.0, 4.0, 10.0, 0.0, 0.05 },
        { "soft knee of 12 dB at -30, 8:1", compressorCurve (-30.0, 8.0, 12.0, -3.0), false, -30.0, 8.0, 12.0, -3.0, 0.15 },
        // At -60 the gain is already (1 - 1/20) · 0 = 0 dB down: exactly at the threshold.
        { "threshold at the quietest step", compressorCurve (-60.0, 20.0, 0.0, 0.0), true, -60.0, 20.0, 0.0, 0.0, 1e-9 },
        // 10 dB below the range: -7.5 dB at -60, which is the least the make-up (0) can be.
        { "threshold below the range", compressorCurve (-70.0, 4.0, 0.0, 0.0), true, -60.0, 4.0, 0.0, -7.5, 1e-9 },
        // A knee from -70 to -50: -0.75 · 10² / 40 = -1.875 dB at -60, and no step level with it.
        { "knee that starts below the range", compressorCurve (-60.0, 4.0, 20.0, 0.0), true, -60.0, 4.0, 0.0, -1.875, 0.05 },
    };
    for (const auto& c : cases)
    {
        const auto fit = trelka::fitCompression (c.curve);
        EXPECT_TRUE (fit.found) << c.what;
        EXPECT_EQ (fit.compressedThroughout, c.throughout) << c.what;
        EXPECT_NEAR (fit.thresholdDb, c.thresholdDb, c.tolerance) << c.what;
        EXPECT_NEAR (fit.ratio, c.ratio, c.tolerance) << c.what;
        EXPECT_NEAR (fit.kneeDb, c.kneeDb, c.tolerance) << c.what;
        EXPECT_NEAR (fit.makeupDb, c.makeupDb, 1e-9) << c.what;
    }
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
    EXPECT_TRUE (limiter.ratioOrMore);
}

// A ratio is 100 or more only where the slope was limited. The limited slope moves the threshold a
// little: with the compressed steps -17 to 0 dBFS, (ȳ - 0.01 x̄) / 0.99 lies 0.05 dB (165:1) to
// 0.12 dB (a wall) under -20.
TEST (CompressionFit, RatioOrMoreOnlyWhereTheSlopeWasLimited)
{
    struct Case
    {
        const char* what;
        double ratio;
        bool orMore;
        double fitted; // 1 / max(1 / ratio, 0.01)
    };
    const Case cases[] = {
        { "4:1", 4.0, false, 4.0 },
        { "99:1", 99.0, false, 99.0 },
        { "165:1", 165.0, true, 100.0 },
        { "a wall, 1e6:1", 1e6, true, 100.0 },
    };
    for (const auto& c : cases)
    {
        const auto fit = trelka::fitCompression (compressorCurve (-20.0, c.ratio, 0.0, 0.0));
        EXPECT_TRUE (fit.found) << c.what;
        EXPECT_EQ (fit.ratioOrMore, c.orMore) << c.what;
        EXPECT_NEAR (fit.ratio, c.fitted, 1e-6 * c.fitted) << c.what;
        EXPECT_NEAR (fit.thresholdDb, -20.0, 0.13) << c.what;
    }
}

// The fit takes only steps 3 dB under the low-level gain, but a curve whose gain falls less still
// compresses: the fall under the quietest step's gain says how much, and where. Gains within 0.25 dB
// of the quietest's are level, as the fit counts them.
TEST (CompressionFit, AFallTooSmallToFitIsStillRead)
{
    struct Case
    {
        const char* what;
        trelka::StaticCurve curve;
        bool found;
        double fallDb, fallAtDb;
    };
    const Case cases[] = {
        // (1 - 1/1.1) · 20 dB at 0 dBFS; (1 - 1/1.05) · 60 dB.
        { "-20 dBFS, 1.1:1", compressorCurve (-20.0, 1.1, 0.0, 0.0), false, 20.0 / 11.0, 0.0 },
        { "-60 dBFS, 1.05:1", compressorCurve (-60.0, 1.05, 0.0, 0.0), false, 60.0 / 21.0, 0.0 },
        { "-60 dBFS, 1.05:1 in steps of 6 dB", compressorCurve (-60.0, 1.05, 0.0, 0.0, -60.0, 6.0), false, 60.0 / 21.0, 0.0 },
        { "-20 dBFS, 1.1:1 with 6 dB of make-up", compressorCurve (-20.0, 1.1, 0.0, 6.0), false, 20.0 / 11.0, 0.0 },
        // (1 - 1/1.01) · 20 = 0.198 dB: level with the quietest step.
        { "-20 dBFS, 1.01:1", compressorCurve (-20.0, 1.01, 0.0, 0.0), false, 0.0, -60.0 },
        { "a fixed gain", compressorCurve (0.0, 4.0, 0.0, -6.0), false, 0.0, -60.0 },
        // A gain that rises is no compression.
        { "an expander", fromOutputs ({ -40, -30, -20, -10, 0 }, { -46, -33, -20, -7, 6 }), false, 0.0, -40.0 },
        // Where the gain falls furthest, not where the curve ends: a gain that comes back up.
        { "a dip at -20", fromOutputs ({ -40, -30, -20, -10, 0 }, { -40, -31, -22, -10.5, 0 }), false, 2.0, -20.0 },
        // A fitted curve reads its fall too: (1 - 1/4) · 20 dB at 0 dBFS.
        { "-20 dBFS, 4:1", compressorCurve (-20.0, 4.0, 0.0, 0.0), true, 15.0, 0.0 },
    };
    for (const auto& c : cases)
    {
        const auto fit = trelka::fitCompression (c.curve);
        EXPECT_EQ (fit.found, c.found) << c.what;
        EXPECT_NEAR (fit.fallDb, c.fallDb, 1e-9) << c.what;
        EXPECT_EQ (fit.fallAtDb, c.fallAtDb) << c.what;
    }
}
} // namespace
