/*
 * Designs bell, low-pass and high-pass biquads and checks them through their transfer function, so
 * no audio is run. The expected values come from theory: the gain at the centre or cut-off, the
 * limits at DC and Nyquist, and the unity sum of a squared Butterworth pair. A pole test sits
 * beside those checks wherever a design could turn unstable. The tests share no state and can run
 * in any order.
 */
#include "references/BiquadDesign.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
// Takes 20·log10 of the magnitude, so a response of exactly zero would give minus infinity; it is
// used here on bells, which have no such zero.
double magnitudeDb (const trelka::BiquadCoefficients& c, double frequency, double sampleRate)
{
    return 20.0 * std::log10 (std::abs (c.response (frequency, sampleRate)));
}

// A biquad is stable when both poles lie inside the unit circle (the stability triangle).
bool isStable (const trelka::BiquadCoefficients& c)
{
    // With a0 normalised to 1, a2 is the product of the poles, and the second condition keeps real
    // poles within ±1. For a1 = -1.9 and a2 = 0.95 it reads 1.9 < 1.95, which is stable.
    return std::abs (c.a2) < 1.0 && std::abs (c.a1) < 1.0 + c.a2;
}

TEST (BiquadDesign, BellHasItsGainAtTheCentreAndUnityAtTheEnds)
{
    struct Case { double rate, frequency, q, gainDb; };
    const Case cases[] = { { 48000.0, 1000.0, 1.0, 6.0 },
                           { 44100.0, 100.0, 0.5, -12.0 },
                           { 96000.0, 5000.0, 4.0, 24.0 },
                           { 8000.0, 3000.0, 10.0, -24.0 } };
    for (const auto& c : cases)
    {
        const auto bell = trelka::makePeakFilter (c.rate, c.frequency, c.q, c.gainDb);
        EXPECT_NEAR (magnitudeDb (bell, c.frequency, c.rate), c.gainDb, 1e-9) << c.frequency;
        // A bell must leave both ends of the spectrum alone, whatever its q or gain, so DC and
        // Nyquist are held to 0 dB as tightly as the centre is to its gain.
        EXPECT_NEAR (magnitudeDb (bell, 0.0, c.rate), 0.0, 1e-9);
        EXPECT_NEAR (magnitudeDb (bell, c.rate / 2.0, c.rate), 0.0, 1e-9);
        EXPECT_TRUE (isStable (bell));
    }
}

TEST (BiquadDesign, BellOfZeroDecibelsHasCoincidingNumeratorAndDenominator)
{
    for (double q : { 0.1, 1.0, 10.0 })
    {
        const auto bell = trelka::makePeakFilter (48000.0, 2500.0, q, 0.0);
        // Exact equality is meant: with the numerator equal to the denominator the filter is an
        // identity at every frequency, not merely close to one.
        EXPECT_EQ (bell.b0, 1.0);
        EXPECT_EQ (bell.b1, bell.a1);
        EXPECT_EQ (bell.b2, bell.a2);
    }
}

// A second-order low-pass passes DC whole and nothing at Nyquist, a high-pass the other way
// round; both read q at the cut-off.
TEST (BiquadDesign, PassFiltersReadQAtTheCutOffAndPassOneEnd)
{
    struct Case
    {
        const char* name;
        // A plain function pointer lets both designs run through the same checks, with only their
        // expected end values swapped.
        trelka::BiquadCoefficients (*make) (double, double, double);
        double atDc, atNyquist;
    };
    const Case cases[] = { { "low-pass", trelka::makeLowPassFilter, 1.0, 0.0 }, { "high-pass", trelka::makeHighPassFilter, 0.0, 1.0 } };
    for (const auto& c : cases)
        for (double q : { 0.7071, 2.0, 0.3 })
        {
            SCOPED_TRACE (std::string (c.name) + " q " + std::to_string (q));
            const auto filter = c.make (48000.0, 1000.0, q);
            // Compared as plain magnitude, not decibels, because one end of each filter is
            // expected to be zero.
            EXPECT_NEAR (std::abs (filter.response (0.0, 48000.0)), c.atDc, 1e-12);
            // The magnitude at the cut-off equals q itself: 0.7071 gives about -3 dB, while 2.0
            // gives a resonant peak of about +6 dB.
            EXPECT_NEAR (std::abs (filter.response (1000.0, 48000.0)), q, 1e-9);
            EXPECT_NEAR (std::abs (filter.response (24000.0, 48000.0)), c.atNyquist, 1e-12);
            EXPECT_TRUE (isStable (filter));
        }
}

// Each half of a Linkwitz-Riley crossover is a Butterworth pair squared; the halves sum to an
// all-pass: |LP² + HP²| = 1 at every frequency, each half 6 dB down at the cut-off.
TEST (BiquadDesign, SquaredButterworthHalvesSumToUnityMagnitude)
{
    struct Case { double rate, cutOff; };
    const Case cases[] = { { 44100.0, 250.0 }, { 48000.0, 2500.0 }, { 96000.0, 250.0 }, { 192000.0, 2500.0 } };
    const auto butterworth = 1.0 / std::sqrt (2.0);
    for (const auto& c : cases)
    {
        const auto lowPass = trelka::makeLowPassFilter (c.rate, c.cutOff, butterworth);
        const auto highPass = trelka::makeHighPassFilter (c.rate, c.cutOff, butterworth);
        for (double ratio : { 0.01, 0.3, 1.0, 3.0, 30.0 })
        {
            // Keeps the probe below Nyquist. At a rate of 48000 and a cut-off of 2500, ratio 30
            // would ask for 75000 Hz and is held to 21600 Hz.
            const auto f = std::min (ratio * c.cutOff, 0.45 * c.rate);
            const auto low = lowPass.response (f, c.rate), high = highPass.response (f, c.rate);
            EXPECT_NEAR (std::abs (low * low + high * high), 1.0, 1e-9) << c.rate << " " << f;
        }
        // The norm is the squared magnitude, which is also the magnitude of the filter applied
        // twice, so 0.5 here is one crossover half at the cut-off.
        EXPECT_NEAR (std::norm (lowPass.response (c.cutOff, c.rate)), 0.5, 1e-9); // -6.02 dB
        EXPECT_NEAR (std::norm (highPass.response (c.cutOff, c.rate)), 0.5, 1e-9);
    }
}

TEST (BiquadDesign, FrequenciesAtOrAboveNyquistAreDesignedJustBelowIt)
{
    // Unlimited, a design between Nyquist and the rate has sin(w) < 0: a pole outside the circle.
    for (double rate : { 8000.0, 22050.0 })
    {
        // The highest frequency the designers are expected to use: 3920 Hz at a rate of 8000. Its
        // coefficients are the reference for the requests below.
        const auto limit = 0.49 * rate;
        const auto bellAtLimit = trelka::makePeakFilter (rate, limit, 0.5, 12.0);
        const auto lowPassAtLimit = trelka::makeLowPassFilter (rate, limit, 0.5);
        const auto highPassAtLimit = trelka::makeHighPassFilter (rate, limit, 0.5);

        // Covers Nyquist itself, a point between Nyquist and the rate, and 20000 Hz, which lies
        // above the whole rate of 8000 but below 22050.
        for (double frequency : { rate / 2.0, 0.75 * rate, 20000.0 })
        {
            const auto bell = trelka::makePeakFilter (rate, frequency, 0.5, 12.0);
            const auto lowPass = trelka::makeLowPassFilter (rate, frequency, 0.5);
            const auto highPass = trelka::makeHighPassFilter (rate, frequency, 0.5);
            EXPECT_TRUE (isStable (bell)) << rate << " " << frequency;
            EXPECT_TRUE (isStable (lowPass)) << rate << " " << frequency;
            EXPECT_TRUE (isStable (highPass)) << rate << " " << frequency;
            // Equal coefficients, bit for bit, show that the frequency was limited before the
            // design, rather than the result being repaired afterwards.
            EXPECT_EQ (bell.a1, bellAtLimit.a1);
            EXPECT_EQ (bell.b2, bellAtLimit.b2);
            EXPECT_EQ (lowPass.a1, lowPassAtLimit.a1);
            EXPECT_EQ (lowPass.a2, lowPassAtLimit.a2);
            EXPECT_EQ (highPass.b1, highPassAtLimit.b1);
        }
    }
}
} // namespace
