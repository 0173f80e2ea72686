#include "engine/FrequencyResponse.h"
#include "engine/IdentityDevice.h"
#include "engine/MidSideDevice.h"
#include "engine/ShapingDevices.h"
#include "engine/TestDevices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace
{
using trelka::test::BiquadDevice;
using trelka::test::DelayDevice;
using trelka::test::ShaperDevice;

constexpr double fs = 48000.0;

// A two-second sweep over the automatic band; the rest keeps the defaults.
trelka::SweepSettings shortSweep (int harmonics = 1, double levelDb = -6.0)
{
    trelka::SweepSettings settings;
    settings.seconds = 2.0;
    settings.harmonics = harmonics;
    settings.levelDb = levelDb;
    return settings;
}

double db (double amplitude)
{
    return 20.0 * std::log10 (amplitude);
}

TEST (FrequencyResponse, SettlesTheBandAndTheHarmonics)
{
    struct Case
    {
        double rate, startHz, endHz;
        int harmonics;
        double expectedStart, expectedEnd;
        int expectedHarmonics;
        double gridTop;
    };
    const Case cases[] = {
        { 48000.0, 10.0, 0.0, 1, 10.0, 22000.0, 1, 20000.0 },               // 0.475 fs = 22800 is more
        { 44100.0, 10.0, 0.0, 1, 10.0, 0.475 * 44100.0, 1, 20000.0 },
        { 96000.0, 10.0, 0.0, 1, 10.0, 22000.0, 1, 20000.0 },
        { 48000.0, 10.0, 30000.0, 1, 10.0, 23520.0, 1, 20000.0 },           // at most 0.49 fs
        { 48000.0, 5000.0, 22000.0, 1, 2750.0, 22000.0, 1, 20000.0 },       // at most endHz / 8
        { 48000.0, 10.0, 10000.0, 12, 10.0, 10000.0, 9, 9700.0 },           // grid top 0.97 endHz
        { 48000.0, 10.0, 0.0, 0, 10.0, 22000.0, 1, 20000.0 },
        { 32000.0, 10.0, 0.0, 1, 10.0, 15200.0, 1, 0.97 * 15200.0 },
        { 8000.0, 0.2, 0.0, 1, 1.0, 3800.0, 1, 0.97 * 3800.0 },             // raised to 1 Hz
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, " << c.startHz << " .. " << c.endHz << ", " << c.harmonics);
        trelka::IdentityDevice device (c.rate, 512);
        trelka::SweepSettings settings;
        settings.startHz = c.startHz;
        settings.endHz = c.endHz;
        settings.seconds = 0.2;
        settings.harmonics = c.harmonics;
        settings.minWindowSeconds = 0.001;
        settings.tailSeconds = 0.05;
        settings.preSilenceSeconds = 0.0;
        const auto response = trelka::measureFrequencyResponse (device, settings, 0);
        EXPECT_DOUBLE_EQ (response.startHz, c.expectedStart);
        EXPECT_DOUBLE_EQ (response.endHz, c.expectedEnd);
        EXPECT_EQ (response.harmonics, c.expectedHarmonics);
        EXPECT_EQ (response.harmonicDbc.size(), (size_t) c.expectedHarmonics - 1);
        EXPECT_EQ (response.hammersteinDb.size(), (size_t) c.expectedHarmonics);
        ASSERT_EQ (response.freq.size(), 600u);
        EXPECT_DOUBLE_EQ (response.freq.front(), 20.0);
        EXPECT_NEAR (response.freq.back(), c.gridTop, 1e-9);
    }
}

TEST (FrequencyResponse, IdentityIsFlatWithoutDelay)
{
    trelka::IdentityDevice device (fs, 512);
    const auto response = trelka::measureFrequencyResponse (device, shortSweep(), 0);
    EXPECT_EQ (response.measuredLatency, 0);
    EXPECT_EQ (response.reportedLatency, 0);
    EXPECT_EQ (response.levelDb, -6.0);
    EXPECT_TRUE (response.note.isEmpty());
    // round(10 · 2 / ln 2200) = 3: L = 0.3 s.
    EXPECT_DOUBLE_EQ (response.sweepRate, 0.3);
    EXPECT_NEAR (response.sweepSeconds, 0.3 * std::log (2200.0), 1e-12);
    for (size_t j = 0; j < response.freq.size(); ++j)
    {
        ASSERT_NEAR (response.magnitudeDb[j], 0.0, 0.001) << response.freq[j];
        ASSERT_NEAR (response.phaseDeg[j], 0.0, 0.01) << response.freq[j];
        ASSERT_NEAR (response.groupDelayMs[j], 0.0, 0.001) << response.freq[j];
    }
}

TEST (FrequencyResponse, FindsAPureDelayExactlyAtHighRates)
{
    // The automatic sweep ends at 22 kHz, so at these rates a delayed impulse comes back as a
    // band-limited sinc whose sample before the peak reaches sinc(44000 / fs) of it: 0.64 at
    // 88.2 kHz, 0.69 at 96 kHz, 0.92 at 192 kHz, all above half.
    for (const double rate : { 88200.0, 96000.0, 192000.0 })
    {
        SCOPED_TRACE (rate);
        DelayDevice device (rate, 256, 0);
        const auto response = trelka::measureFrequencyResponse (device, shortSweep(), 0);
        EXPECT_EQ (response.measuredLatency, 256);
    }
}

TEST (FrequencyResponse, FindsADelayAndCompensatesWhatIsReported)
{
    // 100 samples at 48 kHz: 2.0833 ms, a phase of −360° · f · 100 / 48000, and −750° + 720° = −30° at 1 kHz.
    for (const int reported : { 100, 0 })
    {
        SCOPED_TRACE (reported);
        DelayDevice device (fs, 100, reported);
        auto settings = shortSweep();
        settings.impulseSeconds = 0.1;
        const auto response = trelka::measureFrequencyResponse (device, settings, 0);
        EXPECT_EQ (response.measuredLatency, 100);
        EXPECT_EQ (response.reportedLatency, reported);

        const auto excess = 100 - reported;
        for (size_t j = 0; j < response.freq.size(); ++j)
        {
            const auto f = response.freq[j];
            const auto phase = -360.0 * f * excess / fs + (reported == 0 ? 720.0 : 0.0);
            ASSERT_NEAR (response.magnitudeDb[j], 0.0, 0.001) << f;
            ASSERT_NEAR (response.phaseDeg[j], phase, 0.01) << f;
            ASSERT_NEAR (response.groupDelayMs[j], excess * 1000.0 / fs, 0.0001) << f;
        }

        // The impulse view runs from 2 ms before the delay to 20 ms after it; its peak is the delay.
        // 96 samples before the delay of 100 is sample 4.
        ASSERT_EQ (response.impulseMs.size(), (size_t) (96 + 960));
        EXPECT_DOUBLE_EQ (response.impulseMs.front(), 4 * 1000.0 / fs);
        const auto peak = std::max_element (response.impulse.begin(), response.impulse.end());
        EXPECT_EQ (peak - response.impulse.begin(), 96);

        // The decay response: 2 ms before the delay to 0.1 s after it.
        EXPECT_EQ (response.decayResponse.size(), (size_t) (96 + 4800));
        EXPECT_EQ (response.decayPeak, 96);
        EXPECT_EQ (response.decayResponse[96], *peak);
    }
}

TEST (FrequencyResponse, PeakingFilterMatchesItsAnalyticResponse)
{
    // The RBJ peaking equaliser: 1 kHz, Q 1, +6 dB.
    const auto A = std::pow (10.0, 6.0 / 40.0);
    const auto w0 = 2.0 * std::numbers::pi * 1000.0 / fs;
    const auto alpha = std::sin (w0) / 2.0;
    const auto a0 = 1.0 + alpha / A;
    const trelka::BiquadCoefficients peak { (1.0 + alpha * A) / a0, -2.0 * std::cos (w0) / a0, (1.0 - alpha * A) / a0,
                                            -2.0 * std::cos (w0) / a0, (1.0 - alpha / A) / a0 };
    const auto analytic = [&] (double f)
    {
        const auto z1 = std::polar (1.0, -2.0 * std::numbers::pi * f / fs);
        return (peak.b0 + peak.b1 * z1 + peak.b2 * z1 * z1) / (1.0 + peak.a1 * z1 + peak.a2 * z1 * z1);
    };

    BiquadDevice device (fs, peak);
    const auto response = trelka::measureFrequencyResponse (device, shortSweep(), 0);
    EXPECT_EQ (response.measuredLatency, 0);
    int checked = 0;
    for (size_t j = 0; j < response.freq.size(); ++j)
    {
        const auto f = response.freq[j];
        if (f < 30.0 || f > 18000.0)
            continue;
        const auto h = analytic (f);
        ASSERT_NEAR (response.magnitudeDb[j], db (std::abs (h)), 0.01) << f;
        ASSERT_NEAR (response.phaseDeg[j], std::arg (h) * 180.0 / std::numbers::pi, 0.05) << f;
        ++checked;
    }
    EXPECT_GT (checked, 500);
    // +6 dB at the centre.
    EXPECT_NEAR (db (std::abs (analytic (1000.0))), 6.0, 1e-9);
}

// The shaper devices below make their harmonics without band-limiting, so above a few kilohertz
// their own aliases (descending sweeps, which the deconvolution smears) disturb every curve; and at
// the bottom a harmonic's short window cannot resolve where its sweep begins. Closed forms hold
// between the two, and that is where they are compared.
constexpr double lowestCompared = 30.0, highestCompared = 4000.0;

TEST (FrequencyResponse, HarmonicsOfAPolynomialMatchTheirClosedForm)
{
    // x + 0.1x² + 0.05x³ at amplitude 0.5: the fundamental is 0.5 + 0.05 · 0.75 · 0.125 = 0.5046875,
    // the second harmonic 0.1 · 0.25 / 2 = 0.0125 and the third 0.05 · 0.125 / 4 = 0.0015625.
    ShaperDevice device (fs, [] (double x, int, int) { return x + 0.1 * x * x + 0.05 * x * x * x; });
    const auto response = trelka::measureFrequencyResponse (device, shortSweep (5, db (0.5)), 0);

    const auto fundamental = 0.5046875;
    const auto h2 = db (0.0125 / fundamental);
    const auto h3 = db (0.0015625 / fundamental);
    EXPECT_NEAR (h2, -32.1223, 1e-4);
    EXPECT_NEAR (h3, -50.1841, 1e-4);
    const auto thd = db (std::hypot (0.0125, 0.0015625) / fundamental);

    // Five orders need 0.06 / (0.6 · ln 1.25) = 0.448 s of L: 1.05 · ln 2200 · 0.448 = 3.62 s.
    EXPECT_EQ (response.note, "sweep lengthened to 3.62 s so each harmonic's response fits its window");
    EXPECT_DOUBLE_EQ (response.sweepRate, 0.5);

    const auto lim = std::min (0.94 * response.endHz, 0.92 * fs / 2.0);
    int compared = 0;
    for (size_t j = 0; j < response.freq.size(); ++j)
    {
        const auto f = response.freq[j];
        const bool inRange = f >= 1.2 * response.startHz && f <= response.endHz;
        const bool clean = f >= lowestCompared && f <= highestCompared;
        for (int m = 2; m <= 5; ++m)
        {
            const auto value = response.harmonicDbc[(size_t) m - 2][j];
            if (! inRange || m * f > lim)
                ASSERT_TRUE (std::isnan (value)) << f << " order " << m;
            else if (clean)
                ASSERT_NEAR (value, m == 2 ? h2 : m == 3 ? h3 : -300.0, m <= 3 ? 0.05 : 200.0) << f << " order " << m;
        }
        if (! (inRange && 2 * f <= lim))
            ASSERT_TRUE (std::isnan (response.thdDbc[j])) << f;

        if (clean)
        {
            ASSERT_NEAR (response.magnitudeDb[j], db (fundamental / 0.5), 0.01) << f;
            ASSERT_NEAR (response.thdDbc[j], thd, 0.05) << f;
            ++compared;
        }
    }
    EXPECT_GT (compared, 300);
}

TEST (FrequencyResponse, HammersteinBranchesOfAPolynomial)
{
    // x + 0.1x² + 0.2x³ at −6 dBFS (A = 10^(−6/20)): branch n alone gives its n-th harmonic,
    // 0.1 · A/2 for the square and 0.2 · A²/4 for the cube, relative to the input amplitude.
    ShaperDevice device (fs, [] (double x, int, int) { return x + 0.1 * x * x + 0.2 * x * x * x; });
    // The twins' long sweep (L = 0.5 s): the cube's window is long enough to resolve 80 Hz.
    auto settings = shortSweep (3, -6.0);
    settings.seconds = 4.0;
    const auto response = trelka::measureFrequencyResponse (device, settings, 0);

    const auto A = std::pow (10.0, -6.0 / 20.0);
    const double expected[] = { 0.0, db (0.1 * A / 2.0), db (0.2 * A * A / 4.0) };
    EXPECT_NEAR (expected[1], -32.021, 1e-3);
    EXPECT_NEAR (expected[2], -38.021, 1e-3);

    // The cube's branch shows at output frequencies three times its fundamental's.
    const auto lim = std::min (0.94 * response.endHz, 0.92 * fs / 2.0);
    int compared = 0;
    for (size_t j = 0; j < response.freq.size(); ++j)
    {
        const auto f = response.freq[j];
        const bool inRange = f >= 3 * 1.2 * response.startHz && f <= lim;
        const bool clean = f >= 80.0 && f <= highestCompared;
        for (int n = 1; n <= 3; ++n)
        {
            const auto value = response.hammersteinDb[(size_t) n - 1][j];
            if (! inRange)
                ASSERT_TRUE (std::isnan (value)) << f << " branch " << n;
            else if (clean)
                ASSERT_NEAR (value, expected[n - 1], 0.01) << f << " branch " << n;
        }
        compared += clean ? 1 : 0;
    }
    EXPECT_GT (compared, 300);
}

TEST (FrequencyResponse, OneOrderLeavesOnlyTheLinearKernel)
{
    const trelka::BiquadCoefficients lowShelfish { 0.5, 0.2, 0.0, -0.3, 0.0 };
    BiquadDevice device (fs, lowShelfish);
    auto settings = shortSweep();
    settings.endHz = 15000.0;
    const auto response = trelka::measureFrequencyResponse (device, settings, 0);
    EXPECT_TRUE (response.harmonicDbc.empty());
    for (const auto v : response.thdDbc)
        ASSERT_TRUE (std::isnan (v));
    ASSERT_EQ (response.hammersteinDb.size(), 1u);

    const auto lim = std::min (0.94 * 15000.0, 0.92 * fs / 2.0);
    for (size_t j = 0; j < response.freq.size(); ++j)
    {
        const auto f = response.freq[j];
        if (f >= 1.2 * 10.0 && f <= lim)
            ASSERT_NEAR (response.hammersteinDb[0][j], response.magnitudeDb[j], 1e-9) << f;
        else
            ASSERT_TRUE (std::isnan (response.hammersteinDb[0][j])) << f;
    }
    EXPECT_TRUE (response.decayResponse.empty());
    EXPECT_EQ (response.decayPeak, 0);
}

TEST (FrequencyResponse, ChannelIsClampedAndASilentOutputGivesFloors)
{
    // Mid/side of an identity fed the same signal on both sides: channel 0 is the signal, channel 1 silence.
    trelka::IdentityDevice identity (fs, 512);
    trelka::MidSideDevice device (identity);
    const auto settings = shortSweep (2);

    const auto mid = trelka::measureFrequencyResponse (device, settings, -1);
    for (const auto v : mid.magnitudeDb)
        ASSERT_NEAR (v, 0.0, 0.001);

    const auto side = trelka::measureFrequencyResponse (device, settings, 5);
    EXPECT_EQ (side.measuredLatency, 0);
    for (size_t j = 0; j < side.freq.size(); ++j)
    {
        ASSERT_EQ (side.magnitudeDb[j], -300.0);
        ASSERT_TRUE (std::isnan (side.harmonicDbc[0][j]));
        ASSERT_TRUE (std::isnan (side.thdDbc[j]));
        const auto f = side.freq[j];
        if (f >= 2 * 1.2 * 10.0 && f <= std::min (0.94 * 22000.0, 0.92 * fs / 2.0))
            for (const auto& branch : side.hammersteinDb)
                ASSERT_EQ (branch[j], -300.0) << f;
    }
}

TEST (FrequencyResponse, CancellationPassesThrough)
{
    trelka::test::CancelFlag job;
    job.cancelled = true;
    DelayDevice device (fs, 0, 0);
    device.job = &job;
    EXPECT_THROW (trelka::measureFrequencyResponse (device, shortSweep(), 0), trelka::Cancelled);
    EXPECT_EQ (device.blocksDone, 0);
}
} // namespace
