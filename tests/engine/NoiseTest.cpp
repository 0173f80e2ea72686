#include "engine/Noise.h"

#include "ShapingDevices.h"
#include "TestDevices.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using trelka::test::ShaperDevice;

TEST (Noise, SilenceIsNoLevelAnywhere)
{
    ShaperDevice silent (48000.0, [] (double x, int, int) { return x; });
    const auto n = trelka::measureNoise (silent, 0.5, 0);
    EXPECT_EQ (n.rmsDb, -300.0);
    EXPECT_EQ (n.peakDb, -300.0);
    EXPECT_EQ (n.dcDb, -300.0);
    EXPECT_EQ (n.dc, 0.0);
    ASSERT_EQ (n.spectrumDb.size(), 400u);
    for (auto db : n.spectrumDb)
        EXPECT_EQ (db, -300.0);
}

TEST (Noise, ConstantOutputIsAllDc)
{
    ShaperDevice constant (48000.0, [] (double, int, int) { return 0.5; });
    const auto n = trelka::measureNoise (constant, 0.5, 0);
    EXPECT_NEAR (n.dcDb, 20.0 * std::log10 (0.5), 1e-9);            // −6.02
    EXPECT_NEAR (n.rmsDb, 20.0 * std::log10 (0.5 * std::sqrt (2.0)), 1e-9); // −3.01
    EXPECT_NEAR (n.peakDb, 20.0 * std::log10 (0.5), 1e-9);
    EXPECT_EQ (n.dc, 0.5);
    for (auto db : n.spectrumDb)
        EXPECT_EQ (db, -300.0); // the DC is taken out before the transform
}

TEST (Noise, DisplayGridAndSineOnABin)
{
    // 400 frequencies 20 · (F / 20)^(i / 399) with F = min(fs / 2, 20 kHz); the point i = 300 at
    // 48 kHz reads bin k = round(f · 8192 / fs). A sine of amplitude 0.25 exactly on that bin
    // reads its own level; two bins further there is nothing (a periodic Hann window on whole
    // cycles leaks only into the neighbouring bins).
    const auto rate = 48000.0;
    const auto f300 = 20.0 * std::pow (1000.0, 300.0 / 399.0);
    const auto k = std::lround (f300 * 8192.0 / rate);
    const auto hz = (double) k * rate / 8192.0;
    ShaperDevice tone (rate, [=] (double, int i, int) { return trelka::test::toneAt (0.25, hz, rate, i); });

    const auto n = trelka::measureNoise (tone, 0.5, 1);
    ASSERT_EQ (n.spectrumHz.size(), 400u);
    EXPECT_DOUBLE_EQ (n.spectrumHz.front(), 20.0);
    EXPECT_NEAR (n.spectrumHz.back(), 20000.0, 1e-9);
    EXPECT_NEAR (n.spectrumHz[300], f300, 1e-9);
    EXPECT_NEAR (n.spectrumDb[300], 20.0 * std::log10 (0.25), 0.001);
    EXPECT_NEAR (n.rmsDb, 20.0 * std::log10 (0.25), 0.001);
    for (size_t i = 0; i < n.spectrumHz.size(); ++i)
        if (std::abs (std::lround (n.spectrumHz[i] * 8192.0 / rate) - k) >= 2)
            ASSERT_LT (n.spectrumDb[i], -120.0) << n.spectrumHz[i];

    // At 22050 Hz the grid ends at Nyquist, whose bin is the last.
    ShaperDevice low (22050.0, [] (double, int i, int) { return i % 2 == 0 ? 0.5 : -0.5; });
    const auto nyquist = trelka::measureNoise (low, 0.5, 0);
    EXPECT_NEAR (nyquist.spectrumHz.back(), 11025.0, 1e-9);
    EXPECT_GT (nyquist.spectrumDb.back(), -10.0);
}

TEST (Noise, AnalysedStretchAndChannel)
{
    // Markers by output frame: the lead of 0.2 s is skipped, then n = max(8192, fs · seconds)
    // samples are analysed: 24000 for 0.5 s, 8192 for 0.1 s. A sample just outside must never
    // be the peak.
    const auto rate = 48000.0;
    const auto lead = 9600;
    for (const auto& [seconds, n] : { std::pair { 0.5, 24000 }, std::pair { 0.1, 8192 } })
    {
        SCOPED_TRACE (seconds);
        ShaperDevice marked (rate, [=] (double, int i, int c)
        {
            if (i == lead - 1 || i == lead + n)
                return 1.0;
            if (i == lead || i == lead + n - 1)
                return 0.5;
            return c == 0 ? 0.0 : 0.125;
        });
        const auto left = trelka::measureNoise (marked, seconds, 0);
        EXPECT_NEAR (left.peakDb, 20.0 * std::log10 (0.5), 1e-9);
        EXPECT_NEAR (left.dc, 1.0 / n, 1e-12);

        // A channel beyond the device's reads its last one.
        const auto beyond = trelka::measureNoise (marked, seconds, 5);
        EXPECT_NEAR (beyond.dc, 0.125 + 0.75 / n, 1e-12);
    }
}

TEST (Noise, CancelledJobLeavesWithCancelled)
{
    trelka::test::CancelFlag flag;
    flag.cancelled = true;
    trelka::test::DelayDevice device (48000.0, 0, 0);
    device.job = &flag;
    EXPECT_THROW (trelka::measureNoise (device, 0.5, 0), trelka::Cancelled);
}
} // namespace
