#include "engine/Decay.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// h[i] = 10^(−3i/fs): the energy falls by 60 dB per second.
std::vector<double> exponential (double seconds, double rate)
{
    std::vector<double> h ((size_t) (seconds * rate));
    for (size_t i = 0; i < h.size(); ++i)
        h[i] = std::pow (10.0, -3.0 * (double) i / rate);
    return h;
}

TEST (Decay, SixtyDecibelsPerSecondIsOneSecond)
{
    const auto rate = 48000.0;
    const auto h = exponential (3.0, rate);
    const auto d = trelka::analyseDecay (h, 0, rate, nullptr, 0);

    EXPECT_NEAR (d.rt60, 1.0, 0.01);
    EXPECT_EQ (d.rt60Basis, "T30");
    EXPECT_NEAR (d.edt, 1.0, 0.01);

    // Block j holds the energy of block 0 times 10^(−6j/1000): it reaches −60 dB at j = 1000,
    // which no longer counts once the (tiny) noise mean is taken off.
    EXPECT_NEAR (d.tailMs, 1000.0, 1.0);

    // The last tenth, 2.7 s to 3 s, by the geometric series r^i with r = 10^(−6/fs).
    const auto r = std::pow (10.0, -6.0 / rate);
    const auto count = 14400.0;
    const auto tailMean = std::pow (r, 129600.0) * (1.0 - std::pow (r, count)) / (1.0 - r) / count;
    EXPECT_NEAR (d.noiseFloorDb, 10.0 * std::log10 (tailMean), 0.01);

    ASSERT_EQ (d.timeMs.size(), d.edcDb.size());
    ASSERT_EQ (d.timeMs.size(), d.envelopeDb.size());
    ASSERT_GT (d.timeMs.size(), 1000u);
    EXPECT_EQ (d.timeMs[500], 500.0);
    EXPECT_EQ (d.edcDb[0], 0.0);
    EXPECT_NEAR (d.edcDb[500], -30.0, 0.05);
    // Block j against the first sample: the mean of r^i over 48 samples, 0.06·j dB lower each block.
    const auto firstBlock = 10.0 * std::log10 ((1.0 - std::pow (r, 48.0)) / (1.0 - r) / 48.0);
    EXPECT_NEAR (d.envelopeDb[0], firstBlock, 1e-9);
    EXPECT_NEAR (d.envelopeDb[500], firstBlock - 30.0, 1e-6);
}

TEST (Decay, TheStartIndexSkipsWhatComesBefore)
{
    // The same decay behind 480 samples of loud junk.
    const auto rate = 48000.0;
    auto h = exponential (2.0, rate);
    h.insert (h.begin(), 480, 3.0);
    const auto d = trelka::analyseDecay (h, 480, rate, nullptr, 0);
    EXPECT_EQ (d.start, 480);
    EXPECT_NEAR (d.rt60, 1.0, 0.01);
    EXPECT_NEAR (d.edt, 1.0, 0.01);
    EXPECT_EQ (d.edcDb[0], 0.0);
}

TEST (Decay, UnusableInputReturnsTheDefaults)
{
    const std::vector<double> seven (7, 0.5), eight (8, 0.5);
    const struct
    {
        const std::vector<double>& response;
        int start;
    } cases[] = { { seven, 0 }, { eight, 8 }, { eight, -1 } };

    for (const auto& c : cases)
    {
        const auto d = trelka::analyseDecay (c.response, c.start, 44100.0, nullptr, 0);
        EXPECT_EQ (d.sampleRate, 44100.0);
        EXPECT_EQ (d.start, c.start);
        EXPECT_EQ (d.rt60, -1.0);
        EXPECT_EQ (d.edt, -1.0);
        EXPECT_TRUE (d.rt60Basis.isEmpty());
        EXPECT_EQ (d.tailMs, -1.0);
        EXPECT_EQ (d.noiseFloorDb, -300.0);
        EXPECT_TRUE (d.timeMs.empty() && d.edcDb.empty() && d.envelopeDb.empty());
    }
}

TEST (Decay, AllZeroResponseReadsNoLevelNeverNaN)
{
    const auto d = trelka::analyseDecay (std::vector<double> (4800, 0.0), 0, 48000.0, nullptr, 0);
    EXPECT_EQ (d.rt60, -1.0);
    EXPECT_TRUE (d.rt60Basis.isEmpty());
    EXPECT_EQ (d.edt, 0.0);
    EXPECT_EQ (d.tailMs, -1.0);
    EXPECT_EQ (d.noiseFloorDb, -300.0);
    ASSERT_EQ (d.edcDb.size(), 100u);
    ASSERT_EQ (d.envelopeDb.size(), 100u);
    for (size_t i = 0; i < 100; ++i)
    {
        EXPECT_EQ (d.edcDb[i], -300.0);
        EXPECT_EQ (d.envelopeDb[i], -300.0);
    }
}

TEST (Decay, BlocksAreWholeMilliseconds)
{
    // 44 samples at 44100 Hz (0.998 ms), 48 at 48000 Hz; the envelope has no value past the
    // last whole block.
    for (const auto& [rate, block] : { std::pair { 44100.0, 44 }, std::pair { 48000.0, 48 } })
    {
        std::vector<double> h (10 * (size_t) block + 5, 0.0);
        h[0] = 1.0;
        const auto d = trelka::analyseDecay (h, 0, rate, nullptr, 0);
        ASSERT_EQ (d.timeMs.size(), 11u);
        EXPECT_DOUBLE_EQ (d.timeMs[1], 1000.0 * block / rate);
        EXPECT_TRUE (std::isnan (d.envelopeDb[10]));
        EXPECT_NEAR (d.envelopeDb[0], 10.0 * std::log10 (1.0 / block), 1e-12);
        EXPECT_EQ (d.envelopeDb[1], -300.0);
    }
}

// A response built block by block at 48 kHz: every sample of block j has the energy e[j].
std::vector<double> blocksOf (const std::vector<double>& energies)
{
    std::vector<double> h;
    for (auto e : energies)
        h.insert (h.end(), 48, std::sqrt (e));
    return h;
}

TEST (Decay, TailWithoutReferenceEndsAtMinusSixty)
{
    // 1000 blocks: ten at full level, then `next` for ten more, then silence. The last hundred
    // blocks are the noise estimate.
    const auto tail = [] (double next, double final)
    {
        std::vector<double> e (1000, 0.0);
        for (int j = 0; j < 10; ++j)
            e[(size_t) j] = 1.0;
        for (int j = 10; j < 20; ++j)
            e[(size_t) j] = next;
        e[999] = final;
        return trelka::analyseDecay (blocksOf (e), 0, 48000.0, nullptr, 0).tailMs;
    };

    EXPECT_EQ (tail (2e-6, 0.0), 20.0);   // −57 dB still counts
    EXPECT_EQ (tail (0.5e-6, 0.0), 10.0); // −63 dB does not
    // Energy in the very last block: the decay had not ended when the response did. (Its noise
    // mean, 1e-7, stays under the −60 dB limit.)
    EXPECT_EQ (tail (0.0, 1e-5), -1.0);
    // A noise mean at or above −60 dB: too noisy to tell.
    EXPECT_EQ (tail (0.0, 1e-3), -1.0);
}

TEST (Decay, TailRisesAboveTheMeasurementsOwnRinging)
{
    // Block energies. The reference rings at 0.5 for 20 blocks; the response's first block, 2,
    // scales it by 4 to 2, and only what lies more than four times (6 dB) above that counts:
    // 3.9 × 2 in blocks 1-9 does not, 4.1 × 2 in blocks 10-19 does, and so does anything in
    // blocks 20-29, where the reference has ended.
    std::vector<double> ref (400, 0.0), resp (400, 0.0);
    for (int j = 0; j < 20; ++j)
        ref[(size_t) j] = 0.5;
    resp[0] = 2.0;
    for (int j = 1; j < 10; ++j)
        resp[(size_t) j] = 3.9 * 2.0;
    for (int j = 10; j < 20; ++j)
        resp[(size_t) j] = 4.1 * 2.0;
    for (int j = 20; j < 30; ++j)
        resp[(size_t) j] = 1e-4;

    // The reference's impulse comes after 7 samples of something else and the half block before
    // it that the impulse's own block takes in, where it rings as loud.
    auto reference = blocksOf (ref);
    reference.insert (reference.begin(), 24, std::sqrt (0.5));
    reference.insert (reference.begin(), 7, 5.0);
    const auto referenceStart = 31;

    EXPECT_EQ (trelka::analyseDecay (blocksOf (resp), 0, 48000.0, &reference, referenceStart).tailMs, 30.0);

    // The reference itself, louder: nothing rises above the ringing, so the decay is the
    // measurement's own, 20 blocks long, and none is read.
    const auto louder = blocksOf (std::vector<double> (ref.begin(), ref.end()));
    std::vector<double> same (louder.size());
    for (size_t i = 0; i < same.size(); ++i)
        same[i] = 3.0 * louder[i];
    const auto own = trelka::analyseDecay (same, 0, 48000.0, &reference, referenceStart);
    EXPECT_TRUE (own.unresolved);
    EXPECT_EQ (own.resolvedMs, 20.0);
    EXPECT_EQ (own.tailMs, -1.0);
    EXPECT_EQ (own.rt60, -1.0);
    EXPECT_EQ (own.edt, -1.0);

    // A start index outside the reference means no reference at all.
    EXPECT_EQ (trelka::analyseDecay (same, 0, 48000.0, &reference, (int) reference.size()).tailMs, 20.0);
}

// The noise mean comes out of every sample of the curve only where it is noise: a response kept
// shorter than its decay ends on the decay itself, and taking that out would bend the curve down
// long before its end (the reference comb of 8.151 s, kept 8 s, read 7.17 s).
TEST (Decay, NoiseIsTakenOnlyFromATailThatHasStoppedFalling)
{
    const auto rate = 48000.0;
    struct Case
    {
        const char* what;
        double seconds;
        int spacing;  // samples between echoes; 1 for a smooth decay
        double noise; // peak of a uniform noise added to every sample
        bool noiseReached;
    };

    const Case cases[] = {
        // Its last tenth falls from -54 to -60 dB.
        { "a decay kept down to -60 dB", 1.0, 1, 0.0, false },
        // A comb's echoes, 241 samples apart, kept down to -48 dB: between them blocks of 1 ms
        // hold nothing, below twice any noise taken from the tail, which would end the curve there.
        { "a comb's echoes kept down to -48 dB", 0.8, 241, 0.0, false },
        // 60 dB a second into a noise of 1e-5 peak, 5.8e-6 RMS: -105 dB from about 1.75 s on.
        { "a decay sunk into a noise", 3.0, 1, 1.0e-5, true },
    };

    for (const auto& c : cases)
    {
        auto h = exponential (c.seconds, rate);
        for (size_t i = 0; i < h.size(); ++i)
            if (i % (size_t) c.spacing != 0)
                h[i] = 0.0;
        juce::Random random (3);
        for (auto& x : h)
            x += c.noise * (2.0 * random.nextDouble() - 1.0);
        const auto d = trelka::analyseDecay (h, 0, rate, nullptr, 0);
        EXPECT_EQ (d.noiseReached, c.noiseReached) << c.what;
        EXPECT_NEAR (d.rt60, 1.0, 0.01) << c.what;
        EXPECT_EQ (d.rt60Basis, "T30") << c.what;
        EXPECT_NEAR (d.edt, 1.0, 0.01) << c.what;
    }
}

TEST (Decay, ShortNoisyDecayFallsBackOnT20)
{
    // At 1 kHz (one-sample blocks) the energy falls 3 dB per sample into a noise floor at −30 dB:
    // the curve stops at −28 dB, short of −35, but crosses −25 well after −5.
    std::vector<double> h (100);
    for (size_t i = 0; i < h.size(); ++i)
        h[i] = i < 12 ? std::pow (10.0, -0.15 * (double) i) : std::sqrt (1e-3);
    const auto d = trelka::analyseDecay (h, 0, 1000.0, nullptr, 0);
    EXPECT_EQ (d.rt60Basis, "T20");
    // 3 dB a millisecond is 60 dB in 20 ms; taking the noise out bends the end of the curve down,
    // so the fit comes out somewhat shorter.
    EXPECT_NEAR (d.rt60, 0.02, 0.006);
}
} // namespace
