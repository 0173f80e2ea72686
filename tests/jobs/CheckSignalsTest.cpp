#include "jobs/CheckSignals.h"
#include "jobs/ScopedDenormalsAllowed.h"
#include "processor/TestInstances.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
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
          "differ by up to -6.0 dBFS, 6.0 dB over the output's peak" },
        { "only the common part", a, makeBuffer (1, 50, [] (int, int) { return 0.25f; }), -300.0, 0, true, "the same, bit for bit" },
        { "no common channel", a, juce::AudioBuffer<float> (0, 100), -300.0, 0, true, "the same, bit for bit" },
        // 2^-24 (-144.5 dB), one rounding: under the limit 0.25 × 2^-20 (-132.5 dB).
        { "a rounding", a, with (0.25f + std::ldexp (1.0f, -24)), 20.0 * std::log10 (std::ldexp (1.0, -24)), 0, true,
          "the same within the arithmetic" },
        // 2^-16 (-96.3 dB): far above it.
        { "above the arithmetic", a, with (0.25f + std::ldexp (1.0f, -16)), 20.0 * std::log10 (std::ldexp (1.0, -16)), 0,
          false, "differ by up to -96.3 dBFS, 84.3 dB under the output's peak" },
        { "a NaN against a number", a, withNaN, -300.0, 1, false, "NaN or infinity apart at 1 sample; elsewhere the same, bit for bit" },
        { "NaN against NaN", withNaN, withNaN, -300.0, 0, true, "the same, bit for bit" },
        { "the same infinity", with (infinity), with (infinity), -300.0, 0, true, "the same, bit for bit" },
        { "opposite infinities", with (infinity), with (-infinity), -300.0, 1, false,
          "NaN or infinity apart at 1 sample; elsewhere the same, bit for bit" },
        { "NaN against an infinity and a difference elsewhere", withNaN, with (infinity, 0.125f), 20.0 * std::log10 (0.125), 1,
          false, "NaN or infinity apart at 1 sample; elsewhere differ by up to -18.1 dBFS, 6.0 dB under the output's peak" },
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

// A step that comes out late, 0.45 s after the change (the halving of the test above at sample
// 28800, where the sine stands at 0.25 sin (2π 997 · 0.6) = 0.2378, a step of 0.1189 against
// bends of 0.00426: +28.9 dB), is found by reading the whole span; one that the plug-in makes
// anyway, without the change, is its own bend and no click.
TEST (CheckSignals, ALateClickIsFoundAcrossTheSpanUnlessTheUndisturbedOutputHasIt)
{
    const auto rate = 48000.0;
    const auto inputDb = 20.0 * std::log10 (0.25);
    const auto sine = [rate] (int i) { return 0.25 * std::sin (juce::MathConstants<double>::twoPi * 997.0 * i / rate); };
    const auto steady = makeBuffer (2, 40000, [&] (int, int i) { return static_cast<float> (sine (i)); });
    const auto late = makeBuffer (2, 40000, [&] (int, int i) { return static_cast<float> (sine (i) * (i < 28800 ? 0.5 : 1.0)); });

    EXPECT_FALSE (clickAt (late, 7200, rate, inputDb).clicks (inputDb));
    const auto found = worstClickBetween (late, steady, 7200, 33000, rate, inputDb);
    EXPECT_TRUE (found.clicks (inputDb));
    EXPECT_NEAR (found.db, 28.9, 0.2);
    EXPECT_GT (found.at, 28800 - 960);
    EXPECT_LE (found.at, 28801);

    const auto own = worstClickBetween (late, late, 7200, 33000, rate, inputDb);
    EXPECT_FALSE (own.clicks (inputDb)) << own.db;
    EXPECT_FALSE (worstClickBetween (steady, steady, 7200, 33000, rate, inputDb).clicks (inputDb));
}

// A switch between the sine and its delayed self bends it by 2 |sin (π f d / R)| of its level:
// nothing where the delay holds whole cycles (997 Hz over 1 s or 2 s), most at half a cycle. The
// jump, 0.15 s after the answer began, must not meet the sine or that difference near zero
// (0.3 of their peaks at least): 996.5 Hz over 1 s meets the sine at sin (2π · 0.975) = -0.16.
TEST (CheckSignals, TheTestSineAvoidsWholeCyclesOverTheDelaysFound)
{
    struct Case
    {
        const char* what;
        std::vector<int> delays;
        int jumpAt;
        double hz;
    };
    const Case cases[] = {
        { "no delay", {}, 7200, 997.0 },
        { "1.5 s: 1495.5 cycles, inverted already", { 72000 }, 79200, 997.0 },
        { "64 samples: 1.33 cycles", { 64 }, 7200, 997.0 },
        // 997.5 · 1.15 = 1147.125 cycles at the jump: sin and the difference's cos at 0.71.
        { "1 s: whole cycles at 997 Hz, half at 997.5", { 48000 }, 55200, 997.5 },
        // 997.25 · 2.15 = 2144.09 cycles at the jump: 0.52 of the peak.
        { "2 s: half cycles at 997.25 Hz", { 96000 }, 103200, 997.25 },
        // A third of a cycle over one, two thirds over the other: |sin| 0.84 and 0.87 at best.
        { "1 s and 2 s: a third and two thirds of a cycle over", { 48000, 96000 }, 55200, 996.67 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_NEAR (sineHzShowingDelays (48000.0, c.delays, c.jumpAt), c.hz, 1.0e-6);
    }
    EXPECT_EQ (hertzText (997.0), "997 Hz");
    EXPECT_EQ (hertzText (996.5), "996.5 Hz");
    EXPECT_EQ (hertzText (997.25), "997.25 Hz");
}

// What share of an output's power a sine of the frequency played holds: all of it out of a
// linear, time-invariant processor however it delays or scales it, and the part it is of a mix;
// nothing out of a ring modulator, whose sin a · sin b = (cos (a - b) - cos (a + b)) / 2 lies at
// 3 Hz and 1997 Hz only.
TEST (CheckSignals, ASineHoldsAllOfALinearOutputAndNoneOfARingModulatorsOutput)
{
    constexpr double rate = 48000.0, hz = 997.0;
    const auto pi = juce::MathConstants<double>::pi;
    struct Case
    {
        const char* what;
        std::function<double (int)> sample;
        double share;
    };
    const Case cases[] = {
        { "the sine", [&] (int i) { return 0.25 * std::sin (2.0 * pi * hz * i / rate); }, 1.0 },
        { "delayed by 227 samples and halved", [&] (int i) { return 0.125 * std::sin (2.0 * pi * hz * (i - 227) / rate); }, 1.0 },
        // Equal amplitudes, so equal powers: half of it.
        { "with as loud a sine at 1500 Hz", [&] (int i) { return 0.25 * (std::sin (2.0 * pi * hz * i / rate) + std::cos (2.0 * pi * 1500.0 * i / rate)); }, 0.5 },
        // A third harmonic a third as loud: 1 / (1 + 1/9) = 0.9 of the power.
        { "with a third harmonic a third as loud", [&] (int i) { return 0.3 * std::sin (2.0 * pi * hz * i / rate) + 0.1 * std::sin (6.0 * pi * hz * i / rate); }, 0.9 },
        { "ring modulated at 1 kHz", [&] (int i) { return 0.25 * std::sin (2.0 * pi * hz * i / rate) * std::sin (2.0 * pi * 1000.0 * i / rate); }, 0.0 },
        { "silence", [] (int) { return 0.0; }, 0.0 },
    };
    // 0.2 s from 0.1 s on: 3 Hz makes 0.6 of a cycle, so the ring's difference tone is no sine
    // of 997 Hz either.
    const int from = 4800, to = 14400;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::AudioBuffer<float> buffer (2, to);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < to; ++i)
                buffer.setSample (ch, i, static_cast<float> (c.sample (i)));
        EXPECT_NEAR (sineShare (buffer, from, to, hz, rate), c.share, 0.005);
    }
}

// A difference's peak in dBFS and against the output, so that it never reads as a change of level.
TEST (CheckSignals, ADifferenceSaysItsPeakInDbfsAndAgainstTheOutput)
{
    EXPECT_EQ (differencePeakText (-40.0, -12.04), "-40.0 dBFS, 28.0 dB under the output's peak");
    EXPECT_EQ (differencePeakText (0.8, -1.1), "0.8 dBFS, 1.9 dB over the output's peak");
    EXPECT_EQ (differencePeakText (-18.06, -18.06), "-18.1 dBFS, level with the output's peak");
    EXPECT_EQ (differencePeakText (-18.06, trelka::noLevelDb), "-18.1 dBFS");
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
