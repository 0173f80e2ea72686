#include "engine/Multitone.h"

#include "engine/IdentityDevice.h"
#include "tests/engine/ShapingDevices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
constexpr double fs = 48000.0;

TEST (Multitone, ToneBins)
{
    struct Case
    {
        double rate;
        int fftSize, tones, n;
        size_t count;
        std::vector<int> first;
        int last;
    };
    const Case cases[] = {
        // 0.732 Hz bins: 20 Hz is bin 27.3 → 27; the top (20 kHz) is bin 27306.7 → 27307.
        { 48000.0, 65536, 61, 65536, 61, { 27, 31, 35, 39, 43, 49 }, 27307 },
        { 48000.0, 16384, 31, 16384, 31, { 7 }, 6827 },
        // At 44.1 kHz 20 Hz is bin 29.7 → 30, made odd; the top is 0.45 · fs = 19845 Hz, bin
        // 29491.2 → 29491.
        { 44100.0, 65536, 61, 65536, 61, { 31 }, 29491 },
        // 46.9 Hz bins: 20 Hz rounds to bin 0, made odd; 20 kHz is bin 426.7 → 427.
        { 48000.0, 100, 1, 1024, 2, { 1 }, 427 },
        // The low tones collide and are pushed up two bins each.
        { 48000.0, 1024, 61, 1024, 61, { 1, 3, 5, 7, 9, 11 }, 427 },
    };
    for (const auto& c : cases)
    {
        const auto m = trelka::makeMultitone (c.rate, c.fftSize, c.tones, -12.0);
        EXPECT_EQ (m.fftSize, c.n);
        EXPECT_EQ (m.sampleRate, c.rate);
        EXPECT_EQ (m.levelDb, -12.0);
        ASSERT_EQ (m.bins.size(), c.count) << c.fftSize << " " << c.tones;
        EXPECT_TRUE (std::equal (c.first.begin(), c.first.end(), m.bins.begin())) << c.fftSize << " " << c.tones;
        EXPECT_EQ (m.bins.back(), c.last);
        for (size_t i = 0; i < m.bins.size(); ++i)
        {
            EXPECT_EQ (m.bins[i] % 2, 1);
            if (i > 0)
                EXPECT_GT (m.bins[i], m.bins[i - 1]);
        }
    }
}

TEST (Multitone, RepeatableSignalAtItsPeakLevel)
{
    const auto a = trelka::makeMultitone (fs, 16384, 31, -12.0);
    const auto b = trelka::makeMultitone (fs, 16384, 31, -12.0);
    EXPECT_EQ (a.period, b.period);
    ASSERT_EQ (a.period.size(), 16384u);

    double peak = 0.0, sum = 0.0;
    for (auto x : a.period)
    {
        peak = std::max (peak, std::abs (x));
        sum += x * x;
    }
    EXPECT_NEAR (peak, std::pow (10.0, -12.0 / 20.0), 1e-12);
    EXPECT_NEAR (a.crestDb, 20.0 * std::log10 (peak / std::sqrt (sum / 16384.0)), 1e-9);
    // 31 equal tones with random phases peak well above one sine's 3 dB but far below 31 in phase.
    EXPECT_GT (a.crestDb, 3.0);
    EXPECT_LT (a.crestDb, 20.0 * std::log10 (31.0 * std::sqrt (2.0 / 31.0)));
}

TEST (Multitone, IdentityPassesEveryToneAndAddsNothing)
{
    const auto m = trelka::makeMultitone (fs, 16384, 31, -12.0);
    trelka::IdentityDevice identity (fs, 512);
    const auto r = trelka::measureMultitone (identity, m, 0.1, 0);
    EXPECT_EQ (r.toneCount, 31);
    EXPECT_EQ (r.fftSize, 16384);
    EXPECT_EQ (r.levelDb, -12.0);
    EXPECT_EQ (r.crestDb, m.crestDb);
    ASSERT_EQ (r.toneHz.size(), 31u);
    ASSERT_EQ (r.toneGainDb.size(), 31u);
    for (size_t i = 0; i < 31; ++i)
    {
        EXPECT_DOUBLE_EQ (r.toneHz[i], m.bins[i] * fs / 16384.0);
        EXPECT_NEAR (r.toneGainDb[i], 0.0, 1e-4);
    }
    EXPECT_LT (r.tdnDb, -130.0);
    ASSERT_EQ (r.displayHz.size(), 400u);
    ASSERT_EQ (r.displayDb.size(), 400u);
    EXPECT_DOUBLE_EQ (r.displayHz.front(), 10.0);
    EXPECT_NEAR (r.displayHz.back(), 24000.0, 1e-9);
}

TEST (Multitone, ToneBetweenTheTonesIsMeasured)
{
    // The device adds a sine of amplitude b on the even bin 1000, between the tones. The tones'
    // power (peak amplitudes squared) is twice the mean square of the period.
    const auto m = trelka::makeMultitone (fs, 16384, 31, -12.0);
    const double b = 1.0e-3, hz = 1000.0 * fs / 16384.0;
    trelka::test::ShaperDevice device (fs, [b, hz] (double x, int i, int) { return x + trelka::test::toneAt (b, hz, fs, i); });
    const auto r = trelka::measureMultitone (device, m, 0.1, 0);

    double sum = 0.0;
    for (auto x : m.period)
        sum += x * x;
    const auto tones = 2.0 * sum / 16384.0;
    EXPECT_NEAR (r.tdnDb, 10.0 * std::log10 (b * b / tones), 0.01);
    EXPECT_NEAR (r.tdnPercent, 100.0 * b / std::sqrt (tones), 1e-4);
    EXPECT_NEAR (*std::max_element (r.displayDb.begin(), r.displayDb.end()), 20.0 * std::log10 (b), 0.01);
    for (auto gain : r.toneGainDb)
        EXPECT_NEAR (gain, 0.0, 1e-4);
}

TEST (Multitone, PeriodsPlayedBeforeTheAnalysedOne)
{
    // ceil(settle · fs / N) periods come first: 0.1 s with N = 16384 is 1 (2 played), as is 0.5 s
    // with N = 65536; 0.5 s with N = 16384 is 2 (3 played); then 10 ms more past the one read.
    struct Case { int fftSize; double settle; int played; };
    for (const auto& c : { Case { 16384, 0.1, 2 }, Case { 65536, 0.5, 2 }, Case { 16384, 0.5, 3 } })
    {
        int rendered = 0;
        trelka::test::ShaperDevice device (fs, [&rendered] (double x, int i, int)
                                           { rendered = std::max (rendered, i + 1); return x; });
        const auto m = trelka::makeMultitone (fs, c.fftSize, 31, -12.0);
        const auto r = trelka::measureMultitone (device, m, c.settle, 0);
        EXPECT_EQ (rendered, c.played * c.fftSize + static_cast<int> (0.01 * fs)) << c.fftSize << " " << c.settle;
        EXPECT_LT (r.tdnDb, -130.0);
    }
}

TEST (Multitone, SilenceReadsNoTones)
{
    const auto m = trelka::makeMultitone (fs, 16384, 31, -12.0);
    trelka::test::ShaperDevice silent (fs, [] (double, int, int) { return 0.0; });
    const auto r = trelka::measureMultitone (silent, m, 0.1, 0);
    ASSERT_EQ (r.toneDb.size(), 31u);
    for (auto level : r.toneDb)
        EXPECT_EQ (level, -300.0);
    EXPECT_EQ (r.tdnDb, -300.0);
    EXPECT_EQ (r.tdnPercent, 0.0);

    // A record that makeMultitone did not make plays nothing.
    trelka::IdentityDevice identity (fs, 512);
    const auto empty = trelka::measureMultitone (identity, trelka::Multitone(), 0.1, 0);
    EXPECT_EQ (empty.toneCount, 0);
    EXPECT_EQ (empty.tdnDb, -300.0);
}
} // namespace
