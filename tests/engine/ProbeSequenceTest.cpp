#include "engine/ProbeSequence.h"

#include "engine/Multitone.h"
#include "tests/engine/ProbeTestSequence.h"

#include "engine/TestDevices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <numbers>

namespace
{
using trelka::test::probeSequence48k;

TEST (ProbeSequence, LayoutAt48k)
{
    const auto& s = probeSequence48k();
    EXPECT_EQ (s.sampleRate, 48000.0);

    // Lead-in, chirp and gap are round(0.25 fs) = 12000 samples each; parts are 0.3 fs = 14400 apart.
    // Sweep: L = round(10 · 4 / ln 2200) / 10 = 0.5 s (5 harmonics need only L ≥ 0.06 / (0.6 ln 1.25)
    //   = 0.448 s), ceil(0.5 · ln 2200 · 48000) = 184710 samples, after 12000 of pre-silence and
    //   before round(0.55 · 48000) = 26400 of tail: 223110.
    // Sine: 0.5 s settle + 65536 = 89536. SMPTE: 24000 + 65536 (the power of two above 62400) = 89536.
    // Multitone: ceil(12000 / 65536) = 1 period before the analysed one and 10 ms after it,
    //   131072 + 480 = 131552.
    EXPECT_EQ (s.syncStart, 12000);
    ASSERT_EQ (s.chirp.size(), 12000u);
    const trelka::ProbeSequence::Part expected[] = { { 36000, 223110 }, { 273510, 89536 }, { 377446, 89536 }, { 481382, 131552 } };
    ASSERT_EQ (s.parts.size(), 4u);
    for (size_t p = 0; p < 4; ++p)
    {
        EXPECT_EQ (s.parts[p].start, expected[p].start) << p;
        EXPECT_EQ (s.parts[p].length, expected[p].length) << p;
    }
    EXPECT_EQ (s.closingStart, 481382 + 131552 + 14400);
    EXPECT_EQ (s.audio.getNumChannels(), 2);
    EXPECT_EQ (s.audio.getNumSamples(), 627334 + 12000 + 12000);
}

TEST (ProbeSequence, HoldsTheChirpsTheStimuliAndSilenceBetween)
{
    const auto& s = probeSequence48k();
    const auto multitone = trelka::makeMultitone (48000.0, 65536, 61, -12.0);
    for (int c = 0; c < 2; ++c)
    {
        SCOPED_TRACE (c);
        for (int i = 0; i < 12000; ++i)
        {
            const auto chirp = static_cast<float> (s.chirp[(size_t) i]);
            ASSERT_EQ (s.audio.getSample (c, s.syncStart + i), chirp) << i;
            ASSERT_EQ (s.audio.getSample (c, s.closingStart + i), chirp) << i;
        }

        // Everything outside the chirps and the parts is silence.
        std::vector<char> used ((size_t) s.audio.getNumSamples(), 0);
        for (const auto start : { s.syncStart, s.closingStart })
            std::fill_n (used.begin() + start, 12000, 1);
        for (const auto& part : s.parts)
            std::fill_n (used.begin() + part.start, part.length, 1);
        for (int i = 0; i < s.audio.getNumSamples(); ++i)
            if (! used[(size_t) i])
                ASSERT_EQ (s.audio.getSample (c, i), 0.0f) << i;

        // The sine part: 997 Hz at −12 dB, unfaded after its first 5 ms.
        const auto amplitude = std::pow (10.0, -12.0 / 20.0);
        for (const auto i : { 240, 1000, 24000, 89535 })
            EXPECT_EQ (s.audio.getSample (c, s.parts[1].start + i),
                       static_cast<float> (amplitude * std::sin (2.0 * std::numbers::pi * 997.0 * i / 48000.0))) << i;

        // The multitone part ends with the analysed period, unfaded.
        for (const auto i : { 0, 12345, 65535 })
            EXPECT_EQ (s.audio.getSample (c, s.parts[3].start + 65536 + i), static_cast<float> (multitone.period[(size_t) i])) << i;
    }
}

TEST (ProbeSequence, SyncChirp)
{
    for (const auto fs : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (fs);
        const auto chirp = trelka::makeSyncChirp (fs);
        const auto n = static_cast<int> (std::round (0.25 * fs));
        ASSERT_EQ ((int) chirp.size(), n);
        EXPECT_EQ (chirp.front(), 0.0);
        EXPECT_NEAR (chirp.back(), 0.0, 1e-15);

        double peak = 0.0;
        for (const auto v : chirp)
            peak = std::max (peak, std::abs (v));
        EXPECT_LE (peak, 0.25);
        EXPECT_GT (peak, 0.2499);

        // The phase 2π · 200 · T/L · (e^(tL/T) − 1) first reaches π at t = T/L · ln(1 + L / (400 T)),
        // a little before half a period of 200 Hz: the first sign change lies there.
        const auto T = n / fs;
        const auto L = std::log (0.4 * fs / 200.0);
        const auto crossing = T / L * std::log (1.0 + L / (400.0 * T)) * fs;
        const auto before = static_cast<int> (std::floor (crossing));
        EXPECT_GT (chirp[(size_t) before], 0.0);
        EXPECT_LT (chirp[(size_t) before + 1], 0.0);
        for (int i = 1; i < before; ++i)
            ASSERT_GT (chirp[(size_t) i], 0.0) << i;
    }
}

TEST (ProbeSequence, SameRateSameSequence)
{
    const auto again = trelka::buildProbeSequence (48000.0);
    const auto& first = probeSequence48k();
    ASSERT_EQ (again.audio.getNumSamples(), first.audio.getNumSamples());
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ (std::memcmp (again.audio.getReadPointer (c), first.audio.getReadPointer (c),
                                sizeof (float) * (size_t) first.audio.getNumSamples()), 0) << c;
}
// A build stops before its first stimulus once its job is cancelled (an engine being destroyed),
// and a job that is not cancelled changes nothing.
TEST (ProbeSequence, ABuildStopsOnceItsJobIsCancelled)
{
    trelka::test::CancelFlag job;
    job.cancelled = true;
    EXPECT_THROW (trelka::buildProbeSequence (48000.0, &job), trelka::Cancelled);

    job.cancelled = false;
    const auto built = trelka::buildProbeSequence (48000.0, &job);
    EXPECT_EQ (built.audio.getNumSamples(), probeSequence48k().audio.getNumSamples());
}

// A sequence is sized by its rate (4 MHz asked for 2 GB, 4294967295 Hz for 8 GB): a rate outside
// the bench's is refused before anything is made, whoever asks.
TEST (ProbeSequence, ARateOutsideTheBenchsIsRefusedBeforeAnythingIsMade)
{
    const double rates[] = { 4.0e6, 4294967295.0, 768001.0, 999.0, 0.0, -48000.0,
                             std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() };
    for (const auto rate : rates)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        EXPECT_THROW (trelka::buildProbeSequence (rate), std::invalid_argument) << rate;
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 100.0) << rate;
    }
}
} // namespace
