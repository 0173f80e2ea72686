#include "engine/ThdSweep.h"

#include "engine/FloatNoise.h"
#include "engine/IdentityDevice.h"
#include "tests/ShaperTheory.h"
#include "tests/engine/ShapingDevices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
constexpr double fs = 48000.0;

TEST (ThirdOctaveFrequencies, BoundsAreWidenedByATenthOfAPercent)
{
    const auto audio = trelka::thirdOctaveFrequencies (20.0, 20000.0);
    ASSERT_EQ (audio.size(), 31u);
    EXPECT_EQ (audio.front(), 20.0);
    EXPECT_EQ (audio[5], 63.0);
    EXPECT_EQ (audio.back(), 20000.0);
    EXPECT_EQ (trelka::thirdOctaveFrequencies (19.99, 20000.5), audio);
    EXPECT_EQ (trelka::thirdOctaveFrequencies (21.0, 20000.0).front(), 25.0);
    EXPECT_EQ (trelka::thirdOctaveFrequencies (0.0, 1.0e6).size(), 34u);
    EXPECT_EQ (trelka::thirdOctaveFrequencies (20019.0, 30000.0).size(), 1u); // 20019 · 0.999 < 20000
    EXPECT_TRUE (trelka::thirdOctaveFrequencies (20021.0, 30000.0).empty());
}

TEST (ThdSweep, EmptyListGivesAnEmptySweep)
{
    trelka::IdentityDevice identity (fs, 512);
    const auto sweep = trelka::measureThdAgainstFrequency (identity, {}, -12.0, 0);
    EXPECT_TRUE (sweep.x.empty());
    EXPECT_TRUE (sweep.thdDb.empty());
    EXPECT_TRUE (sweep.harmonicDbc.empty());
}

TEST (ThdSweep, FrequenciesAreOffsetAndSkippedAtTheLimit)
{
    // The limit is 0.45 · 48 kHz = 21600 Hz: 21550 · 1.00213 = 21595.9 is measured, 21560 is not.
    trelka::IdentityDevice identity (fs, 512);
    const auto sweep = trelka::measureThdAgainstFrequency (identity, { 20000.0, 21550.0, 21560.0 }, -12.0, 0);
    ASSERT_EQ (sweep.x.size(), 2u);
    EXPECT_DOUBLE_EQ (sweep.x[0], 20000.0 * 1.00213);
    EXPECT_DOUBLE_EQ (sweep.x[1], 21550.0 * 1.00213);
    ASSERT_EQ (sweep.harmonicDbc.size(), 4u);
    for (size_t point = 0; point < 2; ++point)
    {
        EXPECT_NEAR (sweep.gainDb[point], 0.0, 0.001);
        // Not even the second harmonic lies below Nyquist: every row is NaN and there is no THD
        // to read, which is said, never a level.
        for (const auto& row : sweep.harmonicDbc)
            EXPECT_TRUE (std::isnan (row[point]));
        EXPECT_TRUE (std::isnan (sweep.thdDb[point]));
        EXPECT_TRUE (sweep.thdNoHarmonic[point]);
    }
}

TEST (ThdSweep, ThirdHarmonicAgainstLevelFollowsTheCubic)
{
    // y = x + 0.05x³ of a·sin: H3 = 0.05·a³/4 against a fundamental a + 0.0375·a³.
    trelka::test::ShaperDevice device (fs, [] (double x, int, int) { return x + 0.05 * x * x * x; });
    const std::vector<double> levels { -40.0, -20.0, -6.0, 0.0 };
    const auto sweep = trelka::measureThdAgainstLevel (device, 997.0, levels, 0);
    ASSERT_EQ (sweep.x, levels);
    ASSERT_EQ (sweep.harmonicDbc.size(), 4u);
    for (size_t i = 0; i < levels.size(); ++i)
    {
        const auto a = std::pow (10.0, levels[i] / 20.0);
        const auto fundamental = a + 0.0375 * a * a * a;
        const auto h3 = 20.0 * std::log10 (0.0125 * a * a * a / fundamental);
        EXPECT_NEAR (sweep.harmonicDbc[1][i], h3, 0.1) << levels[i];
        EXPECT_NEAR (sweep.thdDb[i], h3, 0.1) << levels[i];
        EXPECT_NEAR (sweep.gainDb[i], 20.0 * std::log10 (fundamental / a), 0.001) << levels[i];
        EXPECT_LT (sweep.harmonicDbc[0][i], h3 - 40.0) << levels[i]; // no even harmonics
    }
}

TEST (ThdSweep, BlockLengthFollowsTheFrequency)
{
    // The device records how long each render is: settle 0.25 s (12000 samples) plus the block.
    std::vector<int> lengths;
    int longest = 0;
    trelka::test::ShaperDevice device (fs, [&longest] (double x, int i, int)
                                       { longest = std::max (longest, i + 1); return x; });
    auto measure = [&] (auto&& run) { longest = 0; run(); lengths.push_back (longest); };

    measure ([&] { trelka::measureThdAgainstLevel (device, 100.0, { -6.0 }, 0); });
    measure ([&] { trelka::measureThdAgainstFrequency (device, { 199.0 }, -6.0, 0); }); // 199.42 Hz
    measure ([&] { trelka::measureThdAgainstFrequency (device, { 200.0 }, -6.0, 0); }); // 200.43 Hz
    EXPECT_EQ (lengths, (std::vector<int> { 12000 + 65536, 12000 + 65536, 12000 + 32768 }));
}

// tanh (20 x) / 20 at -18 dBFS, the third-octave point of 4 kHz at 44.1 kHz (4008.52 Hz): its
// ninth and seventh harmonics fold 6.3 Hz from H2 and H4, which it does not make. The point is
// played again up to 0.5 % away, where no product lands within a harmonic's reach: its x is the
// frequency played, its even orders read the float noise and its odd ones their theory. Against
// level the frequency is the one asked.
TEST (ThdSweep, APointWhoseHarmonicsAProductCanReachIsPlayedAFewHertzAway)
{
    constexpr double rate = 44100.0;
    const auto shape = [] (double x) { return std::tanh (20.0 * x) / 20.0; };
    trelka::test::ShaperDevice device (rate, [shape] (double x, int, int) { return shape (x); });
    const auto sweep = trelka::measureThdAgainstFrequency (device, { 4000.0 }, -18.0, 0);
    ASSERT_EQ (sweep.x.size(), 1u);
    EXPECT_NE (sweep.x[0], 4000.0 * 1.00213);
    EXPECT_NEAR (sweep.x[0], 4000.0 * 1.00213, 0.005 * 4000.0 * 1.00213);
    const auto amplitude = std::pow (10.0, -18.0 / 20.0);
    EXPECT_TRUE (trelka::isFloatNoise (sweep.harmonicDbc[0][0])); // H2
    EXPECT_NEAR (sweep.harmonicDbc[1][0], trelka::test::shapeHarmonicDbc (shape, amplitude, 3), 0.05);
    EXPECT_TRUE (trelka::isFloatNoise (sweep.harmonicDbc[2][0])); // H4
    EXPECT_NEAR (sweep.harmonicDbc[3][0], trelka::test::shapeHarmonicDbc (shape, amplitude, 5), 0.05);
    EXPECT_FALSE (sweep.thdAliased[0]);

    EXPECT_EQ (trelka::measureThdAgainstLevel (device, 4000.0 * 1.00213, { -18.0 }, 0).x[0], -18.0);
}

// A hard clip at 0.001 against level at 10 kHz and 44.1 kHz: only H2 (20 kHz) lies under Nyquist,
// and the clip, odd, makes none. 10 kHz and the rate share 100 Hz, so every product lands on a
// multiple of 100 Hz, some of them (the 439th, 443rd ...) on 20 kHz itself: wherever the clip
// clips, H2 and with it THD are aliased, never a reading.
TEST (ThdSweep, AFoldedLineOnTheOnlyHarmonicLeavesTheThdUnread)
{
    trelka::test::ShaperDevice clip (44100.0, [] (double x, int, int) { return std::clamp (x, -0.001, 0.001); });
    const std::vector<double> levels { -58.0, -48.0, -38.0, -18.0 };
    const auto sweep = trelka::measureThdAgainstLevel (clip, 10000.0, levels, 0);
    ASSERT_EQ (sweep.x, levels);
    for (size_t i = 0; i < levels.size(); ++i)
    {
        EXPECT_TRUE (std::isnan (sweep.harmonicDbc[0][i])) << levels[i] << " dBFS: H2 " << sweep.harmonicDbc[0][i];
        EXPECT_TRUE (std::isnan (sweep.thdDb[i])) << levels[i] << " dBFS: THD " << sweep.thdDb[i];
    }
}
} // namespace
