/*
 * Checks the helpers for windows, frequency grids, exponential sweeps and sliding maxima against
 * closed forms, tabulated constants or a plain search that gives the same answer more slowly. The
 * sweep tests work from one derived quantity, the time constant L: it is rounded so that start
 * frequency times L is a whole number, and the duration, sample count and phase all follow from
 * it. No state is shared, so each test builds its own inputs and can run alone.
 */
#include "engine/SignalHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace
{
// The loop checks a ratio, so its tolerance stays relative while I0 grows steeply with x. I0 is
// even, which is why -4 can be compared with the library's value at +4.
TEST (SignalHelpers, BesselI0MatchesKnownValues)
{
    EXPECT_EQ (trelka::besselI0 (0.0), 1.0);
    EXPECT_NEAR (trelka::besselI0 (1.0), 1.26606587775201, 1e-14);
    EXPECT_NEAR (trelka::besselI0 (5.0), 27.2398718236044, 1e-12);
    // The standard library's own I0, an independent implementation, across the Kaiser range.
    for (const double x : { 0.3, 2.0, 8.5, 12.0, 20.0, 30.0, -4.0 })
        EXPECT_NEAR (trelka::besselI0 (x) / std::cyl_bessel_i (0.0, std::abs (x)), 1.0, 1e-14) << x;
}

TEST (SignalHelpers, HannWindowIsPeriodic)
{
    // With w[i] = 0.5 · (1 − cos(2πi/n)), n = 4 gives 0, 0.5, 1, 0.5; the zero that would close
    // the period at i = 4 is left out.
    const auto four = trelka::hannWindow (4);
    ASSERT_EQ (four.size(), 4u);
    const double expected[] = { 0.0, 0.5, 1.0, 0.5 };
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR (four[i], expected[i], 1e-15);

    EXPECT_EQ (trelka::hannWindow (1), std::vector<double> { 0.0 });
    EXPECT_TRUE (trelka::hannWindow (0).empty());

    // Periodic: w[i] = w[n − i] and the sum is exactly n/2.
    const auto window = trelka::hannWindow (1000);
    double sum = 0.0;
    for (size_t i = 0; i < window.size(); ++i)
    {
        sum += window[i];
        // Index 0 has no partner inside the window: 1000 − 0 is one past the end.
        if (i > 0)
            EXPECT_NEAR (window[i], window[1000 - i], 1e-15);
    }
    EXPECT_NEAR (sum, 500.0, 1e-10);
}

TEST (SignalHelpers, LogSpacedRunsFromFirstToLast)
{
    const auto grid = trelka::logSpaced (20.0, 20000.0, 4);
    ASSERT_EQ (grid.size(), 4u);
    const double expected[] = { 20.0, 200.0, 2000.0, 20000.0 };
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR (grid[i], expected[i], expected[i] * 1e-14);

    EXPECT_TRUE (trelka::logSpaced (20.0, 20000.0, 0).empty());

    const auto dense = trelka::logSpaced (30.0, 18000.0, 600);
    ASSERT_EQ (dense.size(), 600u);
    EXPECT_DOUBLE_EQ (dense.front(), 30.0);
    EXPECT_NEAR (dense.back(), 18000.0, 1e-9);
    // 600 points have 599 gaps, and 18000 / 30 = 600, so each ratio is 600^(1/599), about 1.0107.
    const auto step = std::pow (600.0, 1.0 / 599.0);
    for (size_t i = 1; i < dense.size(); ++i)
        EXPECT_NEAR (dense[i] / dense[i - 1], step, 1e-12);
}

TEST (SignalHelpers, SweepOfTenHertzToTwentyTwoKilohertz)
{
    const auto sweep = trelka::makeExpSweep (10.0, 22000.0, 4.0, 48000.0, 0.1, 0.002);
    // round(10 · 4 / ln 2200) = round(5.197) = 5, so L = 0.5 s.
    EXPECT_DOUBLE_EQ (sweep.sweepRate, 0.5);
    // Rounding L moves the duration: 4 s are asked for and 3.848 s result.
    EXPECT_NEAR (sweep.seconds, 0.5 * std::log (2200.0), 1e-12);
    EXPECT_NEAR (sweep.seconds, 3.84811, 1e-5);
    EXPECT_EQ (sweep.startHz, 10.0);
    EXPECT_EQ (sweep.endHz, 22000.0);
    EXPECT_EQ (sweep.sampleRate, 48000.0);

    // ceil(0.5 · ln 2200 · 48000) = ceil(184709.1).
    ASSERT_EQ (sweep.samples.size(), 184710u);
    ASSERT_EQ (sweep.envelope.size(), 184710u);
    ASSERT_EQ (sweep.phase.size(), 184710u);
    EXPECT_EQ (sweep.samples.front(), 0.0);
    EXPECT_EQ (sweep.samples.back(), 0.0);

    // Fade-in of 4800 samples and fade-out of 96, each a raised cosine from 0.
    const auto n = sweep.envelope.size();
    EXPECT_NEAR (sweep.envelope[2400], 0.5, 1e-12);
    EXPECT_LT (sweep.envelope[4799], 1.0);
    EXPECT_EQ (sweep.envelope[4800], 1.0);
    // The fade-out takes the last 96 samples, n − 96 to n − 1, so n − 97 is the last at full
    // level.
    EXPECT_EQ (sweep.envelope[n - 97], 1.0);
    EXPECT_LT (sweep.envelope[n - 96], 1.0);
    EXPECT_NEAR (sweep.envelope[n - 1 - 48], 0.5, 1e-12);
    for (size_t i = 0; i < n; i += 997)
        EXPECT_NEAR (sweep.samples[i], std::sin (sweep.phase[i]) * sweep.envelope[i], 1e-15);
}

TEST (SignalHelpers, SweepHarmonicsAreTheSweepShiftedInTime)
{
    // φ(t) = 2π · f0 · L · (e^(t/L) − 1) with f0 · L = 5 whole: sin(k·φ(t)) = sin(φ(t + L·ln k)).
    const double fs = 48000.0, f0 = 10.0, L = 0.5;
    const auto phi = [&] (double t) { return 2.0 * std::numbers::pi * f0 * L * std::expm1 (t / L); };
    const auto sweep = trelka::makeExpSweep (10.0, 22000.0, 4.0, fs, 0.1, 0.002);
    for (int k = 2; k <= 9; ++k)
    {
        for (size_t i = 0; i < sweep.phase.size(); i += 1009)
        {
            const auto t = static_cast<double> (i) / fs;
            // The sines are compared, not the phases, which differ by 2π · 5 · (k − 1): whole
            // turns, 10π for k = 2.
            ASSERT_NEAR (std::sin (k * sweep.phase[i]), std::sin (phi (t + L * std::log (k))), 1e-9) << k << " " << i;
        }
    }
    // Where the sweep passes 20 Hz the phase is 10π.
    EXPECT_NEAR (phi (L * std::log (2.0)), 10.0 * std::numbers::pi, 1e-12);
    // L · ln 2 · fs is 16635.5 and is cut to 16635, so the phase is checked at that sample's own
    // time, not at the exact 20 Hz crossing.
    const auto at20 = static_cast<size_t> (L * std::log (2.0) * fs);
    EXPECT_NEAR (sweep.phase[at20], phi (static_cast<double> (at20) / fs), 1e-9);
}

TEST (SignalHelpers, ShortSweepsKeepOnePeriodOfTheStartFrequency)
{
    // 100 · 0.001 / ln 10 rounds to 0, raised to 1: L = 1/100.
    const auto sweep = trelka::makeExpSweep (100.0, 1000.0, 0.001, 48000.0, 0.0, 0.0);
    EXPECT_DOUBLE_EQ (sweep.sweepRate, 0.01);
    // L at its minimum makes the sweep 0.023 s long, although 0.001 s was asked for.
    EXPECT_NEAR (sweep.seconds, 0.01 * std::log (10.0), 1e-15);
    EXPECT_EQ (sweep.samples.size(), static_cast<size_t> (std::ceil (0.01 * std::log (10.0) * 48000.0)));
    // No fades: the envelope is 1 throughout.
    for (const auto e : sweep.envelope)
        ASSERT_EQ (e, 1.0);
}

TEST (SignalHelpers, FadesNeverCoverMoreThanAQuarter)
{
    // 100 → 200 Hz with L = 0.1 s: ceil(0.1 · ln 2 · 48000) = 3328 samples, a quarter is 832.
    const auto sweep = trelka::makeExpSweep (100.0, 200.0, 0.1 * std::log (2.0), 48000.0, 1.0, 1.0);
    // The duration asked for is L · ln 2 with L = 0.1, so 100 · L = 10 is already whole and
    // rounding changes nothing. Each 1 s fade would need 48000 samples and is held to 832.
    EXPECT_DOUBLE_EQ (sweep.sweepRate, 0.1);
    const auto n = sweep.envelope.size();
    ASSERT_EQ (n, 3328u);
    EXPECT_NEAR (sweep.envelope[416], 0.5, 1e-12);
    EXPECT_EQ (sweep.envelope[832], 1.0);
    EXPECT_EQ (sweep.envelope[n - 833], 1.0);
    EXPECT_NEAR (sweep.envelope[n - 1 - 416], 0.5, 1e-12);
}
} // namespace

TEST (SignalHelpers, SpanMaximaAreWhatASearchOfEachWindowFinds)
{
    // The reference takes the values from i − span to i + span, clipped to the vector. The test i
    // < span comes before the subtraction because size_t would wrap below zero.
    const auto searched = [] (const std::vector<double>& values, size_t span)
    {
        std::vector<double> maxima;
        for (size_t i = 0; i < values.size(); ++i)
            maxima.push_back (*std::max_element (values.begin() + static_cast<std::ptrdiff_t> (i < span ? 0 : i - span),
                                                 values.begin() + static_cast<std::ptrdiff_t> (std::min (values.size(), i + span + 1))));
        return maxima;
    };
    std::mt19937 random (17);
    std::uniform_real_distribution<double> unit;
    // Windows cut by either end, by both (longer than the values), and whole ones at every
    // place against the blocks they are found in.
    for (const auto length : { 1, 2, 7, 64, 1000 })
        for (const auto span : { 0, 1, 3, 10, 499, 2000 })
        {
            std::vector<double> values ((size_t) length);
            for (auto& x : values)
                x = unit (random) * std::pow (10.0, 6.0 * unit (random) - 3.0);
            // Exact equality is right here, since a maximum is one of the values itself and
            // nothing is computed from them.
            EXPECT_EQ (trelka::spanMaxima (values, (size_t) span), searched (values, (size_t) span)) << length << " " << span;
        }

    // A NaN stands where a search meets it first.
    const std::vector<double> withNan { 1.0, std::nan (""), 3.0, 0.5, 2.0 };
    // max_element keeps a NaN only when it comes first in the window, because every comparison
    // with it is false. With span 1 the maxima are 1, 3, NaN, 3, 2: only the window starting at
    // the NaN yields it.
    const auto maxima = trelka::spanMaxima (withNan, 1);
    const auto expected = searched (withNan, 1);
    ASSERT_EQ (maxima.size(), expected.size());
    for (size_t i = 0; i < maxima.size(); ++i)
        EXPECT_TRUE (maxima[i] == expected[i] || (std::isnan (maxima[i]) && std::isnan (expected[i]))) << i;
}
