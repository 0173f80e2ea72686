#include "engine/Aliasing.h"

#include "engine/IdentityDevice.h"
#include "tests/engine/ShapingDevices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
constexpr double fs = 48000.0;

// Samples of the sweep from 20 Hz to 0.475 · fs asked for `seconds`: its rate L is rounded so that
// 20 · L is whole, and it lasts L · ln(22800 / 20).
int sweepSamples (double seconds)
{
    const auto range = std::log (0.475 * fs / 20.0);
    const auto rate = std::max (1.0, std::round (20.0 * seconds / range)) / 20.0;
    return static_cast<int> (std::ceil (rate * range * fs));
}

TEST (Aliasing, TestToneLists)
{
    const auto quick = trelka::aliasingFrequencies (true);
    const auto full = trelka::aliasingFrequencies (false);
    ASSERT_EQ (quick.size(), 6u);
    ASSERT_EQ (full.size(), 12u);
    EXPECT_EQ (quick.front(), 997.0);
    EXPECT_EQ (quick.back(), 19001.0);
    for (auto f : quick)
        EXPECT_NE (std::find (full.begin(), full.end(), f), full.end()) << f;
}

TEST (Aliasing, NothingAskedGivesOnlyTheHeader)
{
    trelka::IdentityDevice identity (fs, 512);
    trelka::AliasingSettings settings;
    settings.levelDb = -3.0;
    settings.sweep = false;
    const auto a = trelka::measureAliasing (identity, settings, 0);
    EXPECT_EQ (a.nyquistHz, 24000.0);
    EXPECT_EQ (a.levelDb, -3.0);
    EXPECT_EQ (a.seconds, 0.0);
    EXPECT_TRUE (a.frames.empty());
    EXPECT_TRUE (a.lineHz.empty());
    EXPECT_TRUE (a.lineWorstDb.empty());
}

TEST (Aliasing, SpectrogramFramesAndSilence)
{
    // 0.1 s of silence either side of the sweep; frames of M = 4096 at 48 kHz.
    trelka::IdentityDevice identity (fs, 512);
    const auto total = 2 * 4800 + sweepSamples (1.0);
    struct Case { int overlap; int hop; };
    for (const auto& c : { Case { 4, 1024 }, Case { 0, 4096 }, Case { 1, 4096 }, Case { 8, 512 } })
    {
        trelka::AliasingSettings settings;
        settings.levelDb = -6.0;
        settings.sweepSeconds = 1.0;
        settings.overlap = c.overlap;
        const auto a = trelka::measureAliasing (identity, settings, 0);
        EXPECT_DOUBLE_EQ (a.seconds, total / fs);
        ASSERT_EQ ((int) a.frames.size(), (total - 4096) / c.hop + 1) << c.overlap;
        for (const auto& row : a.frames)
            ASSERT_EQ (row.size(), 2049u);
        // The first frame holds only the leading silence: exact zeros read −200, never −300.
        for (auto level : a.frames.front())
            ASSERT_EQ (level, -200.0f);

        // A frame in the sweep peaks near the sweep's frequency at the frame's centre, 20·e^(t/L)
        // with L = 0.15 s here (a fast sweep: the frame spans a factor of 1.8 in frequency).
        const auto k = a.frames.size() / 2;
        const auto t = (k * c.hop + 2048) / fs - 0.1;
        const auto& row = a.frames[k];
        const auto peak = std::max_element (row.begin(), row.end());
        EXPECT_GT (*peak, -40.0f);
        const auto peakHz = (peak - row.begin()) * fs / 4096.0;
        EXPECT_NEAR (std::log2 (peakHz / (20.0 * std::exp (t / 0.15))), 0.0, 1.0) << peakHz;
    }
}

TEST (Aliasing, ClippingFoldsImagesBackWhileAPolynomialDoesNot)
{
    // Clipping a 7001 Hz sine makes odd harmonics without end; the fifth (35005 Hz) folds back to
    // 48000 − 35005 = 12995 Hz. The cubic stops at 21003 Hz, below Nyquist: no images.
    trelka::AliasingSettings settings;
    settings.levelDb = -3.0;
    settings.sweep = false;
    settings.frequencies = { 7001.0 };

    trelka::test::ShaperDevice clipper (fs, [] (double x, int, int) { return std::clamp (x, -0.5, 0.5); });
    const auto clipped = trelka::measureAliasing (clipper, settings, 0);
    ASSERT_EQ (clipped.lineHz, std::vector<double> { 7001.0 });
    EXPECT_GT (clipped.lineWorstDb[0], -70.0);
    EXPECT_NEAR (clipped.lineWorstHz[0], 12995.0, 2.0 * fs / 32768.0);
    EXPECT_GE (clipped.lineTotalDb[0], clipped.lineWorstDb[0]);

    trelka::test::ShaperDevice cubic (fs, [] (double x, int, int) { return x + 0.1 * x * x + 0.05 * x * x * x; });
    const auto clean = trelka::measureAliasing (cubic, settings, 0);
    EXPECT_LT (clean.lineWorstDb[0], -110.0);
    EXPECT_LT (clean.lineTotalDb[0], -110.0);
}

TEST (Aliasing, SinesAtTheTopAreSkipped)
{
    // 0.48 · 48 kHz = 23040 Hz is left out.
    trelka::IdentityDevice identity (fs, 512);
    trelka::AliasingSettings settings;
    settings.levelDb = -6.0;
    settings.sweep = false;
    settings.fftSize = 4096;
    settings.settleSeconds = 0.01;
    settings.frequencies = { 19001.0, 23040.0, 23039.0 };
    const auto a = trelka::measureAliasing (identity, settings, 0);
    EXPECT_EQ (a.lineHz, (std::vector<double> { 19001.0, 23039.0 }));
    EXPECT_EQ (a.lineWorstDb.size(), 2u);
    EXPECT_EQ (a.lineWorstHz.size(), 2u);
    EXPECT_EQ (a.lineTotalDb.size(), 2u);
}

TEST (Aliasing, SweepCallRendersTheSpectrogramAndTheFullTable)
{
    trelka::IdentityDevice identity (fs, 512);
    const auto a = trelka::measureAliasingSweep (identity, -6.0, 1.0, trelka::aliasingFrequencies (false), 0);
    EXPECT_EQ ((int) a.frames.size(), (2 * 4800 + sweepSamples (1.0) - 4096) / 1024 + 1);
    EXPECT_EQ (a.lineHz, trelka::aliasingFrequencies (false));
    for (auto worst : a.lineWorstDb)
        EXPECT_LT (worst, -130.0);
}
} // namespace
