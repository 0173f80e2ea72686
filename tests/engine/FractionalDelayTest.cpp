#include "engine/FractionalDelay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace
{
TEST (FractionalDelay, TableHasUnitGainAndWholeEnds)
{
    const auto table = trelka::fractionalDelayTable();
    ASSERT_EQ (table.size(), 1025u);

    for (size_t j = 0; j < table.size(); ++j)
    {
        double sum = 0.0;
        for (const auto tap : table[j])
            sum += tap;
        ASSERT_NEAR (sum, 1.0, 1e-6) << "phase " << j;
    }

    // Phase 0 delays by nothing and phase 1024 by one whole sample: the sinc is zero on every
    // other whole sample, so each is a single unit tap (tap 31 and tap 32).
    for (size_t k = 0; k < 64; ++k)
    {
        EXPECT_NEAR (table[0][k], k == 31 ? 1.0f : 0.0f, 1e-7f) << k;
        EXPECT_NEAR (table[1024][k], k == 32 ? 1.0f : 0.0f, 1e-7f) << k;
    }

    // Half a sample lies midway between taps 31 and 32: the taps mirror about it.
    for (size_t k = 0; k < 32; ++k)
        EXPECT_NEAR (table[512][k], table[512][63 - k], 1e-7f) << k;
}

TEST (FractionalDelay, ReadsWholePositionsExactlyAndNothingFarOutside)
{
    std::vector<float> samples (200);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<float> (std::sin (0.37 * static_cast<double> (i)) + 0.5);
    const auto n = static_cast<int> (samples.size());

    for (const auto i : { 0, 1, 31, 100, 168, 199 })
        EXPECT_NEAR (trelka::readFractional (samples.data(), n, i), samples[(size_t) i], 1e-6f) << i;

    // More than 32 samples outside, every one of the 64 taps meets a zero.
    for (const auto position : { -33.0, -33.5, -1.0e9, 232.0, 240.25, 1.0e12, std::nan ("") })
        EXPECT_EQ (trelka::readFractional (samples.data(), n, position), 0.0f) << position;

    // Just inside that reach the edge sample still leaks through the window's tail.
    EXPECT_NE (trelka::readFractional (samples.data(), n, -31.5), 0.0f);
}

TEST (FractionalDelay, InterpolatesBandLimitedSines)
{
    constexpr double fs = 48000.0;
    for (const auto hz : { 100.0, 1000.0, 15000.0 })
    {
        std::vector<float> samples (400);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<float> (std::sin (2.0 * std::numbers::pi * hz * static_cast<double> (i) / fs));

        for (const auto position : { 150.37, 180.5, 200.0009765625, 233.99, 250.123456 })
        {
            const auto expected = std::sin (2.0 * std::numbers::pi * hz * position / fs);
            EXPECT_NEAR (trelka::readFractional (samples.data(), 400, position), expected, 1e-4) << hz << " Hz at " << position;
        }
    }
}
} // namespace
