#include "jobs/CheckSignals.h"
#include "jobs/ScopedDenormalsAllowed.h"
#include "processor/TestInstances.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using namespace trelka::plugin;
using trelka::test::makeBuffer;

TEST (CheckSignals, NoiseIsRepeatableWithinItsAmplitudeAndFillsChannelZeroFirst)
{
    const auto noise = makeNoise (1000, 0.25, 11);
    ASSERT_EQ (noise.getNumChannels(), 2);
    ASSERT_EQ (noise.getNumSamples(), 1000);
    EXPECT_TRUE (compareOutputs (noise, makeNoise (1000, 0.25, 11)).none());
    EXPECT_GT (compareOutputs (noise, makeNoise (1000, 0.25, 12)).largestDb, -20.0);
    EXPECT_LE (noise.getMagnitude (0, 1000), 0.25f);
    EXPECT_GT (noise.getMagnitude (0, 1000), 0.24f);

    // One generator: channel 1 goes on where channel 0 stopped.
    const auto longer = makeNoise (2000, 0.25, 11);
    for (int i = 0; i < 1000; ++i)
    {
        EXPECT_EQ (noise.getSample (0, i), longer.getSample (0, i));
        EXPECT_EQ (noise.getSample (1, i), longer.getSample (0, 1000 + i));
    }
}

// Two outputs compared: 0.25 everywhere against what each case changes. A NaN or an infinity is
// named and counted, never made a level; NaN against NaN, and an infinity against the same one,
// is the same output. Float noise: 0.25 × 2^-20 is the arithmetic's limit under a peak of 0.25.
TEST (CheckSignals, OutputsDifferByTheirFiniteSamplesAndCountNaNApart)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto infinity = std::numeric_limits<float>::infinity();
    const auto a = makeBuffer (2, 100, [] (int, int) { return 0.25f; });
    // Sample 7 of channel 1 replaced by `value`.
    const auto with = [] (float value, float elsewhere = 0.25f)
    {
        return makeBuffer (2, 100, [=] (int c, int i) { return c == 1 && i == 7 ? value : elsewhere; });
    };
    const auto withNaN = with (nan);

    struct Case
    {
        const char* what;
        juce::AudioBuffer<float> x, y;
        double largestDb;
        int nonFinite;
        bool withinArithmetic;
        const char* text;
    };
    const Case cases[] = {
        { "the same", a, a, -300.0, 0, true, "the same, bit for bit" },
        { "inverted", a, makeBuffer (2, 100, [] (int, int) { return -0.25f; }), 20.0 * std::log10 (0.5), 0, false,
          "differ by -6.0 dB" },
        { "only the common part", a, makeBuffer (1, 50, [] (int, int) { return 0.25f; }), -300.0, 0, true, "the same, bit for bit" },
        { "no common channel", a, juce::AudioBuffer<float> (0, 100), -300.0, 0, true, "the same, bit for bit" },
        // 2^-24 (-144.5 dB), one rounding: under the limit 0.25 × 2^-20 (-132.5 dB).
        { "a rounding", a, with (0.25f + std::ldexp (1.0f, -24)), 20.0 * std::log10 (std::ldexp (1.0, -24)), 0, true,
          "the same within the arithmetic" },
        // 2^-16 (-96.3 dB): far above it.
        { "above the arithmetic", a, with (0.25f + std::ldexp (1.0f, -16)), 20.0 * std::log10 (std::ldexp (1.0, -16)), 0,
          false, "differ by -96.3 dB" },
        { "a NaN against a number", a, withNaN, -300.0, 1, false, "NaN or infinity apart at 1 sample; elsewhere the same, bit for bit" },
        { "NaN against NaN", withNaN, withNaN, -300.0, 0, true, "the same, bit for bit" },
        { "the same infinity", with (infinity), with (infinity), -300.0, 0, true, "the same, bit for bit" },
        { "opposite infinities", with (infinity), with (-infinity), -300.0, 1, false,
          "NaN or infinity apart at 1 sample; elsewhere the same, bit for bit" },
        { "NaN against an infinity and a difference elsewhere", withNaN, with (infinity, 0.125f), 20.0 * std::log10 (0.125), 1,
          false, "NaN or infinity apart at 1 sample; elsewhere differ by -18.1 dB" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto d = compareOutputs (c.x, c.y);
        EXPECT_NEAR (d.largestDb, c.largestDb, 1e-9);
        EXPECT_EQ (d.nonFinite, c.nonFinite);
        EXPECT_EQ (d.withinArithmetic(), c.withinArithmetic);
        EXPECT_EQ (differenceText (d), c.text);
    }
}

// One factor at every sample is a level, not another sound: found only within the arithmetic.
TEST (CheckSignals, AConstantGainIsFoundWithItsLevelAndSign)
{
    const auto noise = makeNoise (1000, 0.25, 11);
    const auto scaled = [&noise] (double factor, double extraAt10 = 0.0)
    {
        return makeBuffer (2, 1000, [&] (int c, int i)
        {
            return static_cast<float> (factor * noise.getSample (c, i) + (i == 10 ? extraAt10 : 0.0));
        });
    };
    struct Case
    {
        const char* what;
        juce::AudioBuffer<float> other;
        bool found;
        double db;
        const char* text;
    };
    const Case cases[] = {
        { "an eighth", scaled (0.125), true, 20.0 * std::log10 (0.125), "18.1 dB quieter" },
        { "twice", scaled (2.0), true, 20.0 * std::log10 (2.0), "6.0 dB louder" },
        { "inverted", scaled (-1.0), true, 0.0, "inverted" },
        { "inverted and halved", scaled (-0.5), true, 20.0 * std::log10 (0.5), "inverted and 6.0 dB quieter" },
        { "an eighth and one sample off", scaled (0.125, 0.001), false, 0.0, "" },
        { "silence", scaled (0.0), false, 0.0, "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto gain = constantGain (noise, c.other);
        EXPECT_EQ (gain.found, c.found);
        if (! c.found)
            continue;
        EXPECT_NEAR (gain.db, c.db, 1e-4);
        EXPECT_EQ (gain.text(), c.text);
    }
}

TEST (CheckSignals, FinitenessIsJudgedFromTheFirstSampleOn)
{
    const auto nan = makeBuffer (2, 10, [] (int c, int i) { return c == 1 && i == 5 ? std::numeric_limits<float>::quiet_NaN() : 0.0f; });
    EXPECT_FALSE (allFinite (nan, 0));
    EXPECT_FALSE (allFinite (nan, 5));
    EXPECT_TRUE (allFinite (nan, 6));
    const auto infinite = makeBuffer (1, 10, [] (int, int i) { return i == 9 ? -std::numeric_limits<float>::infinity() : 0.0f; });
    EXPECT_FALSE (allFinite (infinite, 9));
}

TEST (CheckSignals, PeakLevelKeepsToItsRangeAndPassesOverNonFiniteSamples)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto infinity = std::numeric_limits<float>::infinity();
    // Channel 0: 0.5 at sample 2; channel 1: −0.1 at 6, NaN at 7, +infinity at 8, 0.01 at 9.
    const auto buffer = makeBuffer (2, 10, [=] (int c, int i)
    {
        if (c == 0)
            return i == 2 ? 0.5f : 0.0f;
        const float values[] = { 0, 0, 0, 0, 0, 0, -0.1f, nan, infinity, 0.01f };
        return values[i];
    });

    struct Case
    {
        int first;
        int end;
        double expectedDb;
    };
    constexpr auto toTheEnd = std::numeric_limits<int>::max();
    const Case cases[] = {
        { 0, toTheEnd, 20.0 * std::log10 (0.5) },
        { 3, toTheEnd, 20.0 * std::log10 (0.1) },
        { 7, toTheEnd, -40.0 }, // 0.01
        { 10, toTheEnd, -300.0 },
        { 0, 2, -300.0 },       // the end is not included
        { 3, 7, 20.0 * std::log10 (0.1) },
        { 7, 9, -300.0 },       // only NaN and infinity
        { 9, 100, -40.0 },      // an end past the buffer's
    };
    for (const auto& c : cases)
        EXPECT_NEAR (peakLevelDb (buffer, c.first, c.end), c.expectedDb, 1e-6) << c.first << " to " << c.end;
}

TEST (CheckSignals, AnOutputHoldsSignalUnlessSilentOrAHundredDecibelsBelowItsInput)
{
    struct Case
    {
        double outputDb, inputDb;
        bool holds;
    };
    const Case cases[] = {
        { -12.0, -12.0, true },
        { -72.0, -12.0, true },   // a quiet plug-in at -60 dB
        { -111.9, -12.0, true },
        { -112.0, -12.0, false }, // 100 dB below: rounding residue, not signal
        { -160.0, -12.0, false },
        { -300.0, -12.0, false },
        { -300.0, -300.0, false }, // silence from silence is no signal either
        { -250.0, -300.0, true },  // something from nothing
        { 96.3, -12.0, true },
    };
    for (const auto& c : cases)
        EXPECT_EQ (holdsSignal (c.outputDb, c.inputDb), c.holds) << c.outputDb << " from " << c.inputDb;
}

TEST (CheckSignals, DenormalsAreTheNonZeroSamplesBelowTheSmallestNormal)
{
    const auto smallest = std::numeric_limits<float>::min();
    const auto buffer = makeBuffer (2, 4, [smallest] (int c, int i)
    {
        const float values[] = { 0.0f, smallest, smallest / 2.0f, std::numeric_limits<float>::denorm_min() };
        return c == 0 ? values[i] : -values[i];
    });
    EXPECT_EQ (countDenormals (buffer), 4);
}

TEST (CheckSignals, LevelTextShowsSilenceAtMinus299AndBelow)
{
    EXPECT_EQ (levelText (-123.4), "-123.4 dB");
    EXPECT_EQ (levelText (-40.0), "-40.0 dB");
    EXPECT_EQ (levelText (-299.0), "silence");
    EXPECT_EQ (levelText (-300.0), "silence");
}

TEST (CheckSignals, PeakSecondDifferenceKeepsToItsRangeAndIgnoresNaN)
{
    // A single 1.0 at sample 10: second differences 1, 2, 1 at n = 10, 11, 12.
    auto spike = makeBuffer (1, 20, [] (int, int i) { return i == 10 ? 1.0f : 0.0f; });
    EXPECT_DOUBLE_EQ (secondDifference (spike, 0, 11), 2.0);
    EXPECT_DOUBLE_EQ (peakSecondDifference (spike, 0, 20), 2.0);
    EXPECT_DOUBLE_EQ (peakSecondDifference (spike, 12, 20), 1.0);
    EXPECT_DOUBLE_EQ (peakSecondDifference (spike, -50, 11), 1.0);
    EXPECT_DOUBLE_EQ (peakSecondDifference (spike, 13, 100), 0.0);
    EXPECT_DOUBLE_EQ (peakSecondDifference (spike, 15, 15), 0.0);
    EXPECT_DOUBLE_EQ (peakSecondDifference (juce::AudioBuffer<float>(), 0, 10), 0.0);
    spike.setSample (0, 3, std::numeric_limits<float>::quiet_NaN());
    EXPECT_DOUBLE_EQ (peakSecondDifference (spike, 0, 20), 2.0);
}

// A 997 Hz sine of amplitude 0.25 at 48 kHz bends by at most 0.25 (2π 997 / 48000)² ≈ 0.00426
// a sample, the same everywhere: no change reads 0 dB. Halving it at a zero crossing of the
// slope... any step s at the jump bends the waveform by about |s|: halving at sample 7200, where
// the sine stands at 0.25 sin(2π 997 · 0.15) = −0.0773, steps by 0.0386 against 0.00426 before:
// 19.08 dB.
TEST (CheckSignals, ClickLevelOfASteadySineIsZeroAndOfAStepItsSizeAgainstTheBends)
{
    const auto rate = 48000.0;
    const auto inputDb = 20.0 * std::log10 (0.25);
    const auto sine = [rate] (int i) { return 0.25 * std::sin (juce::MathConstants<double>::twoPi * 997.0 * i / rate); };
    const auto steady = makeBuffer (2, 14400, [&] (int, int i) { return static_cast<float> (sine (i)); });
    const auto still = clickAt (steady, 7200, rate, inputDb);
    EXPECT_NEAR (still.db, 0.0, 0.05);
    EXPECT_FALSE (still.clicks (inputDb));

    const auto stepped = makeBuffer (2, 14400, [&] (int, int i) { return static_cast<float> (sine (i) * (i < 7200 ? 0.5 : 1.0)); });
    const auto step = clickAt (stepped, 7200, rate, inputDb);
    EXPECT_NEAR (step.db, 19.08, 0.01);
    EXPECT_TRUE (step.clicks (inputDb));
    EXPECT_EQ (step.text(), "+19 dB");

    // JUCE leaves a new buffer's memory as it finds it: silence must be written.
    juce::AudioBuffer<float> silence (2, 14400);
    silence.clear();
    EXPECT_FALSE (clickAt (silence, 7200, rate, inputDb).heard);
}

// With nothing before and after the change, there is no bend to read a click against: what comes
// out at the change is judged by its own level, in dBFS, as signal against the input or not.
TEST (CheckSignals, AClickOutOfSilenceIsReadByItsLevel)
{
    const auto rate = 48000.0;
    const auto inputDb = 20.0 * std::log10 (0.25);
    struct Case
    {
        const char* what;
        float spike; // at sample 7201, in silence
        bool clicks;
        const char* text;
    };
    const Case cases[] = {
        { "a loud spike", 0.01f, true, "a click out of silence at -40.0 dBFS" },
        { "at -100 dBFS, signal against -12 dBFS", 1.0e-5f, true, "a click out of silence at -100.0 dBFS" },
        { "at -120 dBFS, below what counts as signal", 1.0e-6f, false, "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto buffer = makeBuffer (2, 14400, [&c] (int, int i) { return i == 7201 ? c.spike : 0.0f; });
        const auto click = clickAt (buffer, 7200, rate, inputDb);
        EXPECT_EQ (click.clicks (inputDb), c.clicks);
        EXPECT_EQ (click.heard, c.clicks);
        if (c.clicks)
        {
            EXPECT_TRUE (click.outOfSilence);
            EXPECT_EQ (click.text(), c.text);
        }
    }
}

TEST (CheckSignals, DenormalsAreAllowedOnlyInsideTheScope)
{
    const juce::ScopedNoDenormals flushing;
    volatile float smallest = std::numeric_limits<float>::min();
    volatile float half = 0.5f;
    EXPECT_EQ (smallest * half, 0.0f);
    {
        const ScopedDenormalsAllowed allowed;
        const float product = smallest * half;
        EXPECT_EQ (std::fpclassify (product), FP_SUBNORMAL);
    }
    EXPECT_EQ (smallest * half, 0.0f);
}
} // namespace
