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
    ASSERT_EQ (table.size(), 515u);

    for (size_t j = 0; j < table.size(); ++j)
    {
        double sum = 0.0;
        for (const auto tap : table[j])
            sum += tap;
        ASSERT_NEAR (sum, 1.0, 1e-12) << "row " << j;
    }

    // Row 1 delays by nothing and row 513 by one whole sample: the sinc is zero on every other
    // whole sample, so each is a single unit tap (tap 63 and tap 64).
    for (size_t k = 0; k < 128; ++k)
    {
        EXPECT_EQ (table[1][k], k == 63 ? 1.0 : 0.0) << k;
        EXPECT_EQ (table[513][k], k == 64 ? 1.0 : 0.0) << k;
    }

    // Half a sample (row 257) lies midway between taps 63 and 64: the taps mirror about it.
    for (size_t k = 0; k < 64; ++k)
        EXPECT_NEAR (table[257][k], table[257][127 - k], 1e-15) << k;
}

TEST (FractionalDelay, ReadsWholePositionsExactlyAndNothingFarOutside)
{
    std::vector<float> samples (200);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<float> (std::sin (0.37 * static_cast<double> (i)) + 0.5);
    const auto n = static_cast<int> (samples.size());

    for (const auto i : { 0, 1, 63, 100, 136, 199 })
        EXPECT_EQ (trelka::readFractional (samples.data(), n, i), samples[(size_t) i]) << i;

    // More than 64 samples outside, every one of the 128 taps meets a zero.
    for (const auto position : { -65.0, -65.5, -1.0e9, 264.0, 272.25, 1.0e12, std::nan ("") })
        EXPECT_EQ (trelka::readFractional (samples.data(), n, position), 0.0f) << position;

    // Just inside that reach the edge sample still leaks through the window's tail.
    EXPECT_NE (trelka::readFractional (samples.data(), n, -63.5), 0.0f);
}

TEST (FractionalDelay, InterpolatesBandLimitedSinesToTheFloatsRounding)
{
    // The read error is a modulation of everything a drifting capture plays: it must stay under
    // what the float samples carry themselves (their rounding, about −150 dB of a full-scale
    // sine) up to 0.45 fs, where the probe's multitone ends. A 64-tap table read it at −90 dB.
    constexpr double fs = 48000.0;
    constexpr int n = 4000;
    for (const auto hz : { 100.0, 1000.0, 15000.0, 20000.0, 0.45 * fs })
    {
        std::vector<float> samples (n);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<float> (std::sin (2.0 * std::numbers::pi * hz * static_cast<double> (i) / fs));

        double squares = 0.0;
        constexpr int positions = 2000;
        for (int p = 0; p < positions; ++p)
        {
            // Every phase, from 1000 samples in (far from either edge), on a step of no simple fraction.
            const auto position = 1000.0 + p * 0.7548776662466927;
            const auto error = trelka::readFractional (samples.data(), n, position) - std::sin (2.0 * std::numbers::pi * hz * position / fs);
            squares += error * error;
        }
        EXPECT_LT (10.0 * std::log10 (squares / positions / 0.5), -140.0) << hz << " Hz";
    }
}
} // namespace
