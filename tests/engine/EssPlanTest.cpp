#include "engine/EssPlan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace
{
using trelka::detail::buildEssPlan;
using trelka::detail::essPlanFor;

trelka::SweepSettings sweepOf (double startHz, double endHz, double seconds)
{
    trelka::SweepSettings settings;
    settings.startHz = startHz;
    settings.endHz = endHz;
    settings.seconds = seconds;
    return settings;
}

TEST (EssPlan, LengthensTheSweepOnlyWhenAWindowNeedsIt)
{
    struct Case
    {
        const char* name;
        double seconds, minWindow;
        int harmonics, latency, preRinging; // samples; the pre-ringing a part of the latency
        bool keepPreRinging;
        const char* note;
    };
    // 0.06 / (0.6 · ln(9/8)) = 0.849 s of L: 1.05 · ln 1000 · 0.849 = 6.158 s.
    // (4800/48000 + 0.002) / (0.4 · ln 2) = 0.368 s of L: 1.05 · ln 1000 · 0.368 = 2.668 s.
    // For three harmonics 0.06 / (0.6 · ln 1.5) = 0.247 s of L beats the 0.015 s of 100 samples.
    const Case cases[] = {
        { "one order, no pre-ringing", 0.1, 0.06, 1, 4800, 4800, false, "" },
        { "nine orders", 0.9, 0.06, 9, 0, 0, false, "sweep lengthened to 6.16 s so each harmonic's response fits its window" },
        { "pre-ringing", 0.5, 0.06, 1, 4800, 4800, true, "sweep lengthened to 2.67 s so the response keeps its pre-ringing" },
        { "pre-ringing beats harmonics", 0.5, 0.06, 3, 4800, 4800, true, "sweep lengthened to 2.67 s so the response keeps its pre-ringing" },
        { "harmonics beat pre-ringing", 0.5, 0.06, 3, 100, 100, true, "sweep lengthened to 1.79 s so each harmonic's response fits its window" },
        { "long enough already", 4.0, 0.06, 2, 4800, 4800, true, "" },
        // A delay reported as latency rings neither before nor after: 2 ms fit 0.5 s.
        { "a latency that is no pre-ringing", 0.5, 0.06, 1, 4800, 0, true, "" },
        { "a long latency with a short pre-ringing", 0.5, 0.06, 1, 2097152, 48, true, "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto settings = sweepOf (20.0, 20000.0, c.seconds);
        settings.minWindowSeconds = c.minWindow;
        settings.keepPreRinging = c.keepPreRinging;
        settings.tailSeconds = 0.1;
        settings.preSilenceSeconds = 0.0;
        const auto plan = buildEssPlan (48000.0, settings, c.harmonics, c.latency, c.preRinging, 2);
        EXPECT_EQ (plan->note, juce::String (c.note));

        // Whatever lengthened it, the windows it was lengthened for now fit.
        if (c.harmonics >= 2)
            EXPECT_GE (plan->postWindow[(size_t) c.harmonics], static_cast<int> (0.06 * 48000.0) - 1);
        if (c.keepPreRinging)
            EXPECT_GE (plan->preWindow[1], c.preRinging + 96);
    }
}

TEST (EssPlan, HoldsTheStimulusAndWindowsOfItsSettings)
{
    auto settings = sweepOf (10.0, 22000.0, 4.0);
    settings.levelDb = -6.0;
    settings.tailSeconds = 0.5;
    settings.preSilenceSeconds = 0.25;
    const double fs = 48000.0;
    const auto plan = buildEssPlan (fs, settings, 3, 200, 200, 2);

    // L = 0.5 s as in the sweep of the same band and duration; 184710 sweep samples.
    EXPECT_DOUBLE_EQ (plan->sweepRate, 0.5);
    EXPECT_NEAR (plan->sweepSeconds, 0.5 * std::log (2200.0), 1e-12);
    EXPECT_NEAR (plan->gain, std::pow (10.0, -6.0 / 20.0), 1e-15);
    EXPECT_EQ (plan->preSamples, 12000);
    EXPECT_EQ (plan->totalSamples, 12000 + 184710 + 26400);
    EXPECT_EQ (plan->fftSize, size_t { 1 } << 18);
    ASSERT_EQ (plan->stimulus.size(), (size_t) plan->totalSamples);
    EXPECT_EQ (plan->inverse.size(), (plan->fftSize / 2) + 1);

    // Silence, then the sweep at its gain in single precision (it starts at 0 under its fade), then silence.
    for (int i = 0; i <= 12000; ++i)
        ASSERT_EQ (plan->stimulus[(size_t) i], 0.0) << i;
    for (int i = 12000 + 184710; i < plan->totalSamples; ++i)
        ASSERT_EQ (plan->stimulus[(size_t) i], 0.0) << i;
    double peak = 0.0;
    for (const auto v : plan->stimulus)
    {
        peak = std::max (peak, std::abs (v));
        ASSERT_EQ (v, static_cast<double> (static_cast<float> (v)));
    }
    EXPECT_NEAR (peak, plan->gain, 1e-6);

    // Windows: 40 % of the gap to the next order before the peak, 60 % of the gap to the one below after it.
    const double L = 0.5;
    EXPECT_EQ (plan->preWindow, (std::vector<int> { 0, (int) std::floor (std::log (2.0) * L * 0.4 * fs), (int) std::floor (std::log (1.5) * L * 0.4 * fs), (int) std::floor (std::log (4.0 / 3.0) * L * 0.4 * fs) }));
    EXPECT_EQ (plan->postWindow, (std::vector<int> { 0, 24000, (int) std::floor (std::log (2.0) * L * 0.6 * fs), (int) std::floor (std::log (1.5) * L * 0.6 * fs) }));
    EXPECT_EQ (plan->harmonicFftSize, size_t { 1 } << 15); // the longest pair, 6654 + 24000, fits 32768
    for (int k = 2; k <= 3; ++k)
        EXPECT_EQ (plan->harmonicStart (k), std::lround (static_cast<double> (plan->fftSize) - std::log (k) * L * fs));
    EXPECT_EQ (plan->harmonicStart (1), 0);
}
TEST (EssPlan, OrderStartingAboveNinetyFivePercentOfNyquistHasASilentReference)
{
    // From 2750 Hz at 48 kHz, order 8 starts at 22000 Hz, below 0.95 · 24000 = 22800 Hz, and
    // order 9 at 24750 Hz, above it: its reference is silence and its threshold 0.
    auto settings = sweepOf (2750.0, 22000.0, 0.2);
    settings.tailSeconds = 0.05;
    settings.minWindowSeconds = 0.001;
    settings.preSilenceSeconds = 0.0;
    settings.keepPreRinging = false;
    const auto plan = buildEssPlan (48000.0, settings, 9, 0, 0, 2);

    ASSERT_EQ (plan->references.size(), 10u);
    EXPECT_TRUE (plan->references[0].empty());
    EXPECT_GT (plan->thresholds[8], 0.0);
    EXPECT_EQ (plan->thresholds[9], 0.0);
    ASSERT_EQ (plan->references[9].size(), plan->harmonicFftSize / 2 + 1);
    for (const auto& bin : plan->references[9])
        ASSERT_EQ (std::abs (bin), 0.0);
}

// A device that answers late is recorded for a tail as long as its answer takes: the delay is
// looked for in the first half of the deconvolved response, which must hold that whole tail and
// the reported latency however short the sweep.
TEST (EssPlan, AShortSweepWithALongTailHasRoomForTheDelayInTheFirstHalf)
{
    struct Case
    {
        double seconds, tailSeconds;
        int latency;
        size_t fftSize; // the power of two at or above twice the tail and the latency
    };
    const Case cases[] = {
        { 0.34, 2.0, 0, size_t { 1 } << 18 },     // 2 × 96000
        { 0.5, 1.5, 0, size_t { 1 } << 18 },      // 2 × 72000
        { 0.34, 1.0, 12000, size_t { 1 } << 17 }, // 2 × 60000
    };
    for (const auto& c : cases)
    {
        auto settings = sweepOf (10.0, 22000.0, c.seconds);
        settings.tailSeconds = c.tailSeconds;
        settings.preSilenceSeconds = 0.08;
        settings.keepPreRinging = false; // which would lengthen the sweep for the latency
        const auto plan = buildEssPlan (48000.0, settings, 1, c.latency, c.latency, 2);
        EXPECT_EQ (plan->fftSize, c.fftSize) << c.tailSeconds;

        // A copy as late as the tail is long comes back at its place in the first half.
        const auto delay = static_cast<size_t> (c.tailSeconds * 48000.0) - 1000;
        std::vector<double> recording (plan->stimulus.size() + delay, 0.0);
        for (size_t i = 0; i < plan->stimulus.size(); ++i)
            recording[i + delay] = plan->stimulus[i];
        const auto h = plan->deconvolve (recording);
        const auto peak = std::max_element (h.begin(), h.end(), [] (double a, double b) { return std::abs (a) < std::abs (b); });
        EXPECT_EQ (static_cast<size_t> (peak - h.begin()), delay) << c.tailSeconds;
    }
}

TEST (EssPlan, DeconvolutionFindsAScaledDelayedCopy)
{
    const auto plan = buildEssPlan (48000.0, sweepOf (20.0, 20000.0, 0.5), 1, 0, 0, 2);
    std::vector<double> recording (plan->stimulus.size() + 37, 0.0);
    for (size_t i = 0; i < plan->stimulus.size(); ++i)
        recording[i + 37] = 0.5 * plan->stimulus[i];

    const auto h = plan->deconvolve (recording);
    ASSERT_EQ (h.size(), plan->fftSize);
    const auto peak = std::max_element (h.begin(), h.end(), [] (double a, double b) { return std::abs (a) < std::abs (b); });
    EXPECT_EQ (peak - h.begin(), 37);

    // Referred to its peak and divided by the reference, the copy is 0.5 with no phase in the band.
    const auto spectrum = plan->harmonicSpectrum (h, 1, 37);
    const auto& reference = plan->references[1];
    const auto binHz = 48000.0 / static_cast<double> (plan->harmonicFftSize);
    for (size_t b = (size_t) (30.0 / binHz); b < (size_t) (18000.0 / binHz); ++b)
        ASSERT_LT (std::abs (spectrum[b] / reference[b] - std::complex<double> (0.5, 0.0)), 1e-9) << b;
}

// A linear device's deconvolved response, from its impulse response alone: what the recording of
// the same device deconvolves to, a tap before the peak (wrapped to the end) included.
TEST (EssPlan, TheDeconvolvedResponseOfAnImpulseIsThatOfItsRecording)
{
    const auto plan = buildEssPlan (48000.0, sweepOf (20.0, 20000.0, 0.5), 1, 0, 0, 2);
    struct Tap
    {
        long at; // samples from the peak
        double gain;
    };
    const Tap taps[] = { { 0, 0.5 }, { 3, 0.25 }, { 200, -0.125 }, { -2, 0.0625 } };

    std::vector<double> impulse (plan->fftSize, 0.0);
    std::vector<double> recording (plan->fftSize, 0.0);
    const auto n = static_cast<long> (plan->fftSize);
    for (const auto& tap : taps)
    {
        impulse[(size_t) ((tap.at + n) % n)] += tap.gain;
        for (size_t i = 0; i < plan->stimulus.size(); ++i)
            recording[(size_t) ((static_cast<long> (i) + tap.at + n) % n)] += tap.gain * plan->stimulus[i];
    }
    const auto fromImpulse = plan->deconvolvedResponseOf (impulse);
    const auto fromRecording = plan->deconvolve (recording);
    ASSERT_EQ (fromImpulse.size(), fromRecording.size());
    double largest = 0.0;
    for (size_t i = 0; i < fromImpulse.size(); ++i)
        largest = std::max (largest, std::abs (fromImpulse[i] - fromRecording[i]));
    EXPECT_LT (largest, 1e-9);
    EXPECT_NEAR (fromImpulse[0], 0.5 * plan->ownResponse[0] + 0.25 * plan->ownResponse[(size_t) (n - 3)]
                                     - 0.125 * plan->ownResponse[(size_t) (n - 200)] + 0.0625 * plan->ownResponse[2],
                 1e-12);
}

TEST (EssPlan, CacheKeepsTheFourMostRecentlyUsedPlans)
{
    // Small plans at a rate no other test uses, told apart by their level.
    const auto settingsAt = [] (double levelDb)
    {
        auto settings = sweepOf (100.0, 1000.0, 0.05);
        settings.levelDb = levelDb;
        settings.tailSeconds = 0.01;
        settings.preSilenceSeconds = 0.0;
        return settings;
    };
    const auto plan = [&] (double levelDb) { return essPlanFor (8011.0, settingsAt (levelDb), 1, 0, 0, 2); };

    const auto a = plan (-1.0);
    EXPECT_EQ (plan (-1.0), a);

    // impulseSeconds is not a key; the channel count is.
    auto other = settingsAt (-1.0);
    other.impulseSeconds = 3.0;
    EXPECT_EQ (essPlanFor (8011.0, other, 1, 0, 0, 2), a);
    EXPECT_NE (essPlanFor (8011.0, settingsAt (-1.0), 1, 0, 0, 1), a);

    // Now the cache, oldest first, is a, mono a. Fill it with b, c: a, mono, b, c.
    const auto b = plan (-2.0);
    const auto c = plan (-3.0);
    EXPECT_EQ (plan (-1.0), a); // a moves to the end: mono, b, c, a
    const auto d = plan (-4.0); // drops mono: b, c, a, d
    EXPECT_EQ (plan (-2.0), b); // c, a, d, b
    EXPECT_EQ (plan (-3.0), c); // a, d, b, c
    EXPECT_EQ (plan (-1.0), a); // d, b, c, a
    EXPECT_EQ (plan (-4.0), d); // b, c, a, d
    const auto e = plan (-5.0); // drops b: c, a, d, e
    EXPECT_NE (plan (-2.0), b); // b was rebuilt, dropping c: a, d, e, b
    EXPECT_EQ (plan (-1.0), a);
    EXPECT_EQ (plan (-4.0), d);
    EXPECT_EQ (plan (-5.0), e);
    EXPECT_NE (essPlanFor (8011.0, settingsAt (-1.0), 1, 0, 40, 2), a); // the pre-ringing is a key too

    // A NaN key matches nothing, not even itself.
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_NE (plan (nan), plan (nan));
}

TEST (EssPlan, BandWeightRisesOverLogAndFallsOverLinearFrequency)
{
    // Band 150 .. 10000 Hz: lo = 100, hi = min(10500, limit).
    struct Case
    {
        double f, limit, weight;
    };
    const Case cases[] = {
        { 50.0, 24000.0, 0.0 },
        { 100.0, 24000.0, 0.0 },
        { std::sqrt (100.0 * 150.0), 24000.0, 0.5 }, // halfway on a log axis
        { 150.0, 24000.0, 1.0 },
        { 5000.0, 24000.0, 1.0 },
        { 10000.0, 24000.0, 1.0 },
        { 10250.0, 24000.0, 0.5 }, // halfway on a linear axis
        { 10500.0, 24000.0, 0.0 },
        { 10100.0, 10200.0, 0.5 }, // the limit shortens the upper slope
        { 10200.0, 10200.0, 0.0 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (trelka::sweepBandWeight (c.f, 150.0, 10000.0, c.limit), c.weight, 1e-12) << c.f << " " << c.limit;
}

TEST (EssPlan, HarmonicFromPowerIsTheFourierContentOfAPower)
{
    using Complex = std::complex<double>;
    // The cases sin³θ = (3 sin θ − sin 3θ)/4 and sin²θ = (1 − cos 2θ)/2 give directly.
    const double A = 0.7;
    EXPECT_LT (std::abs (trelka::harmonicFromPower (1, 1, A) - Complex (1.0, 0.0)), 1e-15);
    EXPECT_LT (std::abs (trelka::harmonicFromPower (1, 3, A) - Complex (0.75 * A * A, 0.0)), 1e-15);
    EXPECT_LT (std::abs (trelka::harmonicFromPower (3, 3, A) - Complex (-0.25 * A * A, 0.0)), 1e-15);
    EXPECT_LT (std::abs (trelka::harmonicFromPower (2, 2, A) - Complex (0.0, -0.5 * A)), 1e-15);
    EXPECT_EQ (trelka::harmonicFromPower (2, 3, A), Complex (0.0, 0.0));
    EXPECT_EQ (trelka::harmonicFromPower (3, 1, A), Complex (0.0, 0.0));

    // Every pair up to the ninth power: (A sin θ)^n / A, written as Im(c · e^(ikθ)), has the
    // Fourier coefficient b_k = −i·c, computed exactly by a 64-point sum.
    constexpr int points = 64;
    for (int n = 1; n <= 9; ++n)
    {
        for (int k = 1; k <= 9; ++k)
        {
            Complex coefficient = 0.0;
            for (int j = 0; j < points; ++j)
            {
                const auto theta = 2.0 * std::numbers::pi * j / points;
                coefficient += std::pow (A * std::sin (theta), n) / A * std::polar (2.0 / points, -k * theta);
            }
            const auto expected = Complex (0.0, 1.0) * coefficient;
            EXPECT_LT (std::abs (trelka::harmonicFromPower (k, n, A) - expected), 1e-14) << "k " << k << " n " << n;
        }
    }
}

struct Stopped final : trelka::JobControl
{
    bool isCancelled() const override { return true; }
};

// A worker being stopped waits for no whole build of a plan's orders: the build gives up between
// its steps, and a plan given up on is never handed to anyone else.
TEST (EssPlan, ABuildOfItsOrdersGivesUpWhenItsJobIsCancelled)
{
    auto settings = sweepOf (10.0, 20000.0, 1.0);
    settings.harmonics = 5;
    const Stopped stopped;
    EXPECT_THROW (essPlanFor (44100.0, settings, 5, 0, 0, 1, true, &stopped), trelka::Cancelled);
    const auto plan = essPlanFor (44100.0, settings, 5, 0, 0, 1);
    ASSERT_TRUE (plan->ordersBuilt);
    EXPECT_EQ (plan->awayLeaksOfPowers[3].own.size(), plan->references[3].size());
}
} // namespace
