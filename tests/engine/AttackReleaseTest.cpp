#include "engine/AttackRelease.h"

#include "engine/IdentityDevice.h"
#include "tests/engine/ShapingDevices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr double fs = 48000.0;

// The compressor device, keeping the length of every stimulus it renders.
class CountedCompressor : public trelka::test::CompressorDevice
{
public:
    using CompressorDevice::CompressorDevice;

    juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input, int extraTail) override
    {
        lengths.push_back (input.getNumSamples());
        return CompressorDevice::render (input, extraTail);
    }

    std::vector<int> lengths;
};

TEST (AttackRelease, EnvelopeGridAndSteps)
{
    // 997 Hz: a window of two periods, round(96.29) = 96 samples, moved by 24 samples (0.5 ms).
    trelka::IdentityDevice identity (fs, 512);
    const auto r = trelka::measureAttackRelease (identity, 997.0, -30.0, -10.0, 0.5, 1.0, 0);
    EXPECT_EQ (r.freqHz, 997.0);
    EXPECT_EQ (r.lowDb, -30.0);
    EXPECT_EQ (r.highDb, -10.0);
    EXPECT_DOUBLE_EQ (r.stepUpSeconds, 1.0);
    EXPECT_DOUBLE_EQ (r.stepDownSeconds, 1.5);
    // Points at e = 96, 120, … below 120000 samples, each shown at the centre of its window.
    ASSERT_EQ (r.envelopeMs.size(), (size_t) ((120000 - 96 - 1) / 24 + 1));
    EXPECT_DOUBLE_EQ (r.envelopeMs[0], 1.0);
    EXPECT_DOUBLE_EQ (r.envelopeMs[1] - r.envelopeMs[0], 0.5);
    EXPECT_EQ (r.envelopeDb.size(), r.envelopeMs.size());

    // No gain change: no times.
    EXPECT_NEAR (r.lowGainDb, 0.0, 0.001);
    EXPECT_NEAR (r.highGainDb, 0.0, 0.001);
    EXPECT_NEAR (r.finalGainDb, 0.0, 0.001);
    EXPECT_EQ (r.attack63Ms, -1.0);
    EXPECT_EQ (r.attack90Ms, -1.0);
    EXPECT_EQ (r.release63Ms, -1.0);
    EXPECT_EQ (r.release90Ms, -1.0);
}

TEST (AttackRelease, KnownTimeConstantsAreMeasured)
{
    // Threshold −20 dB at 4:1: from −30 to −10 dB the gain falls from 0 to −7.5 dB and comes back.
    // A one-pole gain reaches 63.2 % of a step after one time constant and 90 % after ln 10 of them.
    trelka::test::CompressorDevice compressor (fs, 1000.0, -20.0, 4.0, 0.010, 0.100);
    const auto r = trelka::measureAttackRelease (compressor, 1000.0, -30.0, -10.0, 1.0, 1.5, 0);
    EXPECT_NEAR (r.lowGainDb, 0.0, 0.01);
    EXPECT_NEAR (r.highGainDb, -7.5, 0.01);
    EXPECT_NEAR (r.finalGainDb, 0.0, 0.01);
    EXPECT_NEAR (r.attack63Ms, 10.0, 1.5);
    EXPECT_NEAR (r.attack90Ms, 10.0 * std::log (10.0), 0.15 * 23.03);
    EXPECT_NEAR (r.release63Ms, 100.0, 2.0);
    EXPECT_NEAR (r.release90Ms, 100.0 * std::log (10.0), 0.02 * 230.3);
}

// Each part lasts until the gain has settled, so a slow attack or release reads its own time as a
// fast one does: from -30 to -10 dB the gain falls from 0 to -7.5 dB and comes back, a one-pole
// gain reaching 63.2 % of its move after one time constant and 90 % after ln 10 of them. A part
// settles once it lasts about 6.3 time constants, so it doubles from the length asked until then.
TEST (AttackRelease, PartsLastUntilTheGainHasSettled)
{
    struct Case
    {
        const char* what;
        double attack, release;        // time constants, s
        double highSeconds, lowSeconds; // asked
        double highPart, lowPart;       // played in the end, s
        int renders;
    };
    const Case cases[] = {
        { "short times take the lengths asked", 0.010, 0.100, 1.0, 1.5, 1.0, 1.5, 1 },
        { "a release of 2 s, 12.6 s to settle", 0.005, 2.0, 1.0, 2.0, 1.0, 16.0, 4 },
        { "an attack of 0.2 s, 1.26 s to settle", 0.2, 0.1, 1.0, 2.0, 2.0, 2.0, 2 },
        { "both from the quick lengths", 0.2, 2.0, 0.5, 1.0, 2.0, 16.0, 5 },
    };
    for (const auto& c : cases)
    {
        CountedCompressor compressor (fs, 1000.0, -20.0, 4.0, c.attack, c.release);
        const auto r = trelka::measureAttackRelease (compressor, 1000.0, -30.0, -10.0, c.highSeconds, c.lowSeconds, 0);
        EXPECT_EQ ((int) compressor.lengths.size(), c.renders) << c.what;
        EXPECT_EQ (compressor.lengths.back(), (int) std::lround ((1.0 + c.highPart + c.lowPart) * fs)) << c.what;
        EXPECT_DOUBLE_EQ (r.stepDownSeconds, 1.0 + c.highPart) << c.what;
        EXPECT_TRUE (r.attackSettled && r.releaseSettled) << c.what;
        EXPECT_NEAR (r.lowGainDb, 0.0, 0.01) << c.what;
        EXPECT_NEAR (r.highGainDb, -7.5, 0.01) << c.what;
        EXPECT_NEAR (r.finalGainDb, 0.0, 0.01) << c.what;
        EXPECT_NEAR (r.attack63Ms, 1000.0 * c.attack, 1.5 + 0.005 * 1000.0 * c.attack) << c.what;
        EXPECT_NEAR (r.attack90Ms, 1000.0 * c.attack * std::log (10.0), 3.5 + 0.005 * 1000.0 * c.attack) << c.what;
        EXPECT_NEAR (r.release63Ms, 1000.0 * c.release, 2.0 + 0.005 * 1000.0 * c.release) << c.what;
        EXPECT_NEAR (r.release90Ms, 1000.0 * c.release * std::log (10.0), 4.6 + 0.005 * 1000.0 * c.release) << c.what;
    }
}

// A release far slower than the longest part never settles: its times are not measured and the
// result says so, while the attack, which settled, is timed. The low part ends at 20 s.
TEST (AttackRelease, AReleaseThatDoesNotSettleIsToldNotTimed)
{
    CountedCompressor compressor (fs, 1000.0, -20.0, 4.0, 0.010, 100.0);
    const auto r = trelka::measureAttackRelease (compressor, 1000.0, -30.0, -10.0, 1.0, 2.0, 0);
    EXPECT_EQ (compressor.lengths, (std::vector<int> { 4 * 48000, 6 * 48000, 10 * 48000, 18 * 48000, 22 * 48000 }));
    EXPECT_TRUE (r.attackSettled);
    EXPECT_NEAR (r.attack63Ms, 10.0, 1.5);
    EXPECT_FALSE (r.releaseSettled);
    EXPECT_EQ (r.release63Ms, -1.0);
    EXPECT_EQ (r.release90Ms, -1.0);
    EXPECT_EQ (r.envelopeMs.size(), (size_t) ((22 * 48000 - 96 - 1) / 24 + 1));
}

TEST (AttackRelease, SilentOutputAndSilentInput)
{
    // A silent output reads the floor; with the input silent too, the gains cannot be measured.
    trelka::test::ShaperDevice silent (fs, [] (double, int, int) { return 0.0; });
    const auto muted = trelka::measureAttackRelease (silent, 1000.0, -30.0, -10.0, 0.5, 1.0, 0);
    EXPECT_EQ (muted.envelopeDb.front(), -200.0);
    EXPECT_EQ (muted.lowGainDb, -200.0);
    EXPECT_EQ (muted.attack63Ms, -1.0);

    const auto nothing = trelka::measureAttackRelease (silent, 1000.0, -1000.0, -1000.0, 0.5, 1.0, 0); // 1e-50: 0 in float
    EXPECT_TRUE (std::isnan (nothing.envelopeDb.front()));
    EXPECT_TRUE (std::isnan (nothing.lowGainDb));
    EXPECT_EQ (nothing.release90Ms, -1.0);
}
} // namespace
