#include "engine/TruePeak.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace
{
TEST (TruePeak, TableIsAWindowedSinc)
{
    const auto table = trelka::truePeakTable();
    ASSERT_EQ (table.size(), 4u);
    for (const auto& phase : table)
        ASSERT_EQ (phase.size(), 48u);

    // Phase 0 falls on the samples: the sinc is 1 at its own sample and 0 at every other.
    for (int t = 0; t < 48; ++t)
        EXPECT_NEAR (table[0][(size_t) t], t == 24 ? 1.0 : 0.0, 1e-15) << t;

    // Tap 0 of the later phases lies beyond the window's half-length of 24 samples.
    for (int k = 1; k < 4; ++k)
        EXPECT_EQ (table[(size_t) k][0], 0.0);

    // The half-sample phase at its centre taps: sinc(±0.5) = 2/π under a Kaiser window that is
    // just below 1 half a sample from its centre.
    const auto centre = 2.0 / std::numbers::pi;
    EXPECT_NEAR (table[2][24], centre, centre * 0.002);
    EXPECT_NEAR (table[2][25], centre, centre * 0.002);
    EXPECT_LT (table[2][24], centre);

    // Each phase passes DC almost unchanged, as an interpolator must.
    for (int k = 1; k < 4; ++k)
    {
        double sum = 0.0;
        for (auto c : table[(size_t) k])
            sum += c;
        EXPECT_NEAR (sum, 1.0, 1e-3) << k;
    }
}

std::vector<float> sine (int n, double cyclesPerSample, double phase, double amplitude)
{
    std::vector<float> x ((size_t) n);
    for (int i = 0; i < n; ++i)
        x[(size_t) i] = (float) (amplitude * std::sin (2.0 * std::numbers::pi * cyclesPerSample * i + phase));
    return x;
}

TEST (TruePeak, FindsThePeakBetweenSamples)
{
    struct Case
    {
        double cyclesPerSample, phase, amplitude, samplePeak;
    };
    const Case cases[] = {
        { 0.25, std::numbers::pi / 4.0, 1.0, std::sqrt (0.5) },  // samples at ±0.7071, peaks half-way
        { 1000.0 / 48000.0, 0.3, 0.5, 0.0 },                     // 4x points within 0.001 dB of the crest
        { 0.125, std::numbers::pi / 8.0, 0.8, 0.8 * std::cos (std::numbers::pi / 8.0) },
    };
    for (const auto& c : cases)
    {
        const auto x = sine (4800, c.cyclesPerSample, c.phase, c.amplitude);
        const auto peak = trelka::truePeak (x.data(), (int) x.size());
        EXPECT_NEAR (20.0 * std::log10 (peak / c.amplitude), 0.0, 0.01) << c.cyclesPerSample;
        if (c.samplePeak > 0.0)
            EXPECT_GT (peak, c.samplePeak * 1.01);
    }
}

TEST (TruePeak, ShortChannelsReadTheirSamplePeak)
{
    // The quarter-rate sine between its peaks: 48 samples are too few to interpolate.
    auto x = sine (48, 0.25, std::numbers::pi / 4.0, 1.0);
    x[7] = -0.75f;
    EXPECT_DOUBLE_EQ (trelka::truePeak (x.data(), 48), 0.75);
    EXPECT_EQ (trelka::truePeak (x.data(), 0), 0.0);

    // One more sample and the interpolation starts: the peak between samples appears.
    const auto longer = sine (49, 0.25, std::numbers::pi / 4.0, 1.0);
    EXPECT_GT (trelka::truePeak (longer.data(), 49), 0.99);
}

// The interpolator as plainly written: every position, every evaluated phase, 48 products summed.
double plainTruePeak (const std::vector<float>& x)
{
    const auto table = trelka::truePeakTable();
    double peak = 0.0;
    for (auto v : x)
        peak = std::max (peak, (double) std::abs (v));
    for (size_t j = 24; x.size() > 48 && j < x.size() - 24; ++j)
    {
        for (size_t k = 1; k < 4; ++k)
        {
            double y = 0.0;
            for (size_t t = 0; t < 48; ++t)
                y += x[j - 24 + t] * table[k][t];
            peak = std::max (peak, std::abs (y));
        }
    }
    return peak;
}

// Lengths around the edges of the vector kernel: no interpolated point, the first ones, a few
// positions short of a group, several blocks and their remainders. The loudest point is placed
// in the remainders too, where the kernel works one position at a time.
TEST (TruePeak, EveryLevelAgreesWithThePlainInterpolator)
{
    std::mt19937 generator (5);
    std::uniform_real_distribution<float> uniform (-0.5f, 0.5f);
    for (const int n : { 0, 3, 48, 49, 60, 61, 72, 827, 828, 5000 })
    {
        for (const int loudAt : { -1, n - 30, n / 2 })
        {
            std::vector<float> x ((size_t) n);
            for (auto& v : x)
                v = uniform (generator);
            if (loudAt >= 0 && loudAt < n)
                x[(size_t) loudAt] = 0.99f; // an isolated sample rings past itself between samples

            const auto expected = plainTruePeak (x);
            for (const auto level : trelka::availableSimdLevels())
                EXPECT_NEAR (trelka::detail::truePeak (x.data(), n, level), expected, 1e-12 * expected)
                    << "n " << n << " loud at " << loudAt << (level == trelka::SimdLevel::avx2 ? ", AVX2" : ", portable");
        }
    }
}

TEST (TruePeak, SquareWaveSwingsPastItsSamples)
{
    // Samples 1, 1, −1, −1, ... are a quarter-rate sine of amplitude √2 sampled at ±45°.
    std::vector<float> square (200, 0.0f);
    for (int i = 0; i < 200; ++i)
        square[(size_t) i] = (i / 2) % 2 == 0 ? 1.0f : -1.0f;
    EXPECT_NEAR (trelka::truePeak (square.data(), 200), std::sqrt (2.0), 0.002);
}
} // namespace
