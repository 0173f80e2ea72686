#include "engine/NullTest.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
juce::AudioBuffer<float> noise (int frames, int channels = 2, juce::int64 seed = 7)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> audio (channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            audio.setSample (c, i, random.nextFloat() - 0.5f);
    return audio;
}

// B[j] = gain × A[j − delay], silence where A has no sample.
juce::AudioBuffer<float> shifted (const juce::AudioBuffer<float>& a, int delay, float gain)
{
    juce::AudioBuffer<float> b (a.getNumChannels(), a.getNumSamples());
    b.clear();
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int j = 0; j < a.getNumSamples(); ++j)
            if (j - delay >= 0 && j - delay < a.getNumSamples())
                b.setSample (c, j, gain * a.getSample (c, j - delay));
    return b;
}

double energy (const juce::AudioBuffer<float>& audio, int from, int to)
{
    double sum = 0.0;
    for (int c = 0; c < 2; ++c)
        for (int j = from; j < to; ++j)
            sum += (double) audio.getSample (c, j) * audio.getSample (c, j);
    return sum;
}

void expectSilentResidual (const trelka::NullTest& t, int frames)
{
    EXPECT_EQ (t.residualDb, -300.0);
    EXPECT_EQ (t.residualPeakDbfs, -300.0);
    ASSERT_EQ (t.residual.getNumChannels(), 2);
    ASSERT_EQ (t.residual.getNumSamples(), frames);
    for (int c = 0; c < 2; ++c)
        for (int j = 0; j < frames; ++j)
            ASSERT_EQ (t.residual.getSample (c, j), 0.0f);
}

TEST (NullTest, IdenticalRendersNullCompletely)
{
    // 1500 and 1024 frames correlate over 4096 and 2048 points, where lags of half that size
    // fold onto lag 0 of the circular correlation.
    for (int frames : { 1024, 1500, 2048, 48000 })
    {
        SCOPED_TRACE (frames);
        const auto a = noise (frames);
        for (bool match : { false, true })
        {
            const auto t = trelka::nullTest (a, a, 48000.0, match);
            EXPECT_EQ (t.lag, 0);
            EXPECT_EQ (t.gainDb, 0.0);
            expectSilentResidual (t, frames);
        }
    }
}

TEST (NullTest, DelayedRendersAreLinedUp)
{
    const int frames = 48000;
    const auto a = noise (frames);
    for (int delay : { 100, -100, 4096, -4096 })
    {
        SCOPED_TRACE (delay);
        const auto b = shifted (a, delay, 1.0f);
        for (bool match : { false, true })
        {
            const auto t = trelka::nullTest (a, b, 48000.0, match);
            EXPECT_EQ (t.lag, -delay);
            EXPECT_NEAR (t.gainDb, 0.0, 1e-9);

            // A stands alone where B has nothing to pair with it: the last `delay` frames when
            // B is late, the first ones when B is early; the rest nulls.
            const auto alone = delay > 0 ? std::make_pair (frames - delay, frames) : std::make_pair (0, -delay);
            EXPECT_NEAR (t.residualDb, 10.0 * std::log10 (energy (a, alone.first, alone.second) / energy (a, 0, frames)), 1e-6);
            for (int c = 0; c < 2; ++c)
                for (int j = 0; j < frames; ++j)
                {
                    const auto inside = j >= alone.first && j < alone.second;
                    ASSERT_NEAR (t.residual.getSample (c, j), inside ? a.getSample (c, j) : 0.0f, 1e-7) << j;
                }
        }
    }
}

TEST (NullTest, GainMatchingScalesB)
{
    const int frames = 9600;
    const auto a = noise (frames);
    const auto b = shifted (a, 0, 0.5f);

    const auto matched = trelka::nullTest (a, b, 48000.0, true);
    EXPECT_EQ (matched.lag, 0);
    EXPECT_NEAR (matched.gainDb, 20.0 * std::log10 (2.0), 1e-9);
    expectSilentResidual (matched, frames);

    const auto unmatched = trelka::nullTest (a, b, 48000.0, false);
    EXPECT_EQ (unmatched.gainDb, 0.0);
    EXPECT_NEAR (unmatched.residualDb, 10.0 * std::log10 (0.25), 1e-6);

    // The largest residual sample is half of A's largest sample.
    double peakA = 0.0;
    for (int c = 0; c < 2; ++c)
        peakA = std::max (peakA, (double) a.getMagnitude (c, 0, frames));
    EXPECT_NEAR (unmatched.residualPeakDbfs, 20.0 * std::log10 (peakA / 2.0), 1e-5);
}

TEST (NullTest, InvertedPolarityIsNotSearched)
{
    // −A correlates negatively at lag 0, so another lag wins and the residual is about A and an
    // unrelated −A together: 3 dB above A.
    const auto a = noise (48000);
    const auto t = trelka::nullTest (a, shifted (a, 0, -1.0f), 48000.0, false);
    EXPECT_NE (t.lag, 0);
    EXPECT_NEAR (t.residualDb, 3.0, 0.3);
}

TEST (NullTest, CompareTheCommonLength)
{
    const auto a = noise (5000);
    juce::AudioBuffer<float> b (2, 3000);
    for (int c = 0; c < 2; ++c)
        b.copyFrom (c, 0, a, c, 0, 3000);
    const auto t = trelka::nullTest (a, b, 48000.0, true);
    EXPECT_EQ (t.lag, 0);
    expectSilentResidual (t, 3000);
}

TEST (NullTest, NothingToCompareGivesTheDefaults)
{
    const std::pair<juce::AudioBuffer<float>, juce::AudioBuffer<float>> cases[] = {
        { noise (4800, 1), noise (4800) },
        { noise (4800), noise (4800, 1) },
        { noise (1023), noise (4800) },
    };
    for (const auto& [a, b] : cases)
    {
        const auto t = trelka::nullTest (a, b, 48000.0, true);
        EXPECT_EQ (t.lag, 0);
        EXPECT_EQ (t.gainDb, 0.0);
        EXPECT_EQ (t.residualDb, -300.0);
        EXPECT_EQ (t.residualPeakDbfs, -300.0);
        EXPECT_EQ (t.residual.getNumChannels(), 0);
        EXPECT_EQ (t.residual.getNumSamples(), 0);
    }
}
} // namespace
